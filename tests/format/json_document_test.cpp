// The family's JSON envelope, its numbers and its text: what a reader of
// any of its objects relies on.
#include "format/json_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(JsonDocument, EnvelopeOpensTheObjectInOrder)
{
    JsonObject object = json_envelope("vantrel report", 3, "vantrel-report");
    object["figure"] = 1;
    EXPECT_EQ(json_line(object),
              "{\"format\":\"vantrel report\",\"version\":3,\"program\":\"vantrel-report\","
              "\"figure\":1}\n");
}

TEST(JsonDocument, NumbersThatAreNotFiniteAreNull)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double value : {inf, -inf, nan, -nan}) {
        EXPECT_TRUE(json_number(value).is_null()) << value;
    }
    EXPECT_TRUE(json_number(std::optional<double>()).is_null());
    EXPECT_EQ(json_number(std::optional(0.25)), 0.25);
    EXPECT_EQ(json_number(-0.0).get<double>(), 0.0);
    // One line reads back as the same double.
    JsonObject object;
    object["rate"] = json_number(12345.678901234567);
    object["none"] = json_number(nan);
    const nlohmann::json read = nlohmann::json::parse(json_line(object));
    EXPECT_EQ(read["rate"].get<double>(), 12345.678901234567);
    EXPECT_TRUE(read["none"].is_null());
}

TEST(JsonDocument, TextIsKeptAsUtf8WithInvalidBytesEscaped)
{
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"node17", "node17"},
        {"n\xc3\xa9ud", "n\xc3\xa9ud"}, // valid UTF-8 stays
        {"node\xff", "node\\377"},
        {"a\xc3", "a\\303"}, // a sequence cut short
        {"\xc0\xaf", "\\300\\257"}, // an overlong form
        {"\xed\xa0\x80", "\\355\\240\\200"}, // a surrogate half
        {"\x80x", "\\200x"}, // a stray continuation byte
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_EQ(utf8_text(text), kept) << text;
    }
    // In a line, at any depth and in names of members too, the bytes are
    // escaped and a control character is JSON's own escape.
    JsonObject object;
    object["hosts"] = JsonObject::array({"node\xfe", "node\xff"});
    object["by name"]["cpu\xff"] = "tab\there";
    const std::string line = json_line(object);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const nlohmann::json read = nlohmann::json::parse(line);
    EXPECT_EQ(read["hosts"][0], "node\\376");
    EXPECT_EQ(read["hosts"][1], "node\\377");
    EXPECT_EQ(read["by name"]["cpu\\377"], "tab\there");
    EXPECT_NE(line.find("tab\\there"), std::string::npos) << line;
}

} // namespace
