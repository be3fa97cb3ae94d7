// Text made safe for the chart's XML: markup escaped, bytes XML cannot
// hold replaced, nothing dropped.
#include <gtest/gtest.h>

#include "report/view/xml_text.h"

namespace {

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold)
{
    // U+FFFD, the Unicode replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Malformed UTF-8 costs one replacement per byte: the encoded surrogate ED A0 80 gives three,
    // the cut-off E2 82 two. EF BF BE is well-formed, but encodes U+FFFE, which XML excludes, so
    // its three bytes give one.
    const Case cases[] = {
        {"run-1.txt", "run-1.txt"},
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"tab\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "tab\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bell\x07", "bell" + replacement},
        {"latin-1 caf\xE9", "latin-1 caf" + replacement},
        {"overlong \xC0\xAF", "overlong " + replacement + replacement},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"cut \xE2\x82", "cut " + replacement + replacement},
        {"not a character \xEF\xBF\xBE", "not a character " + replacement},
    };
    for (const Case& one : cases) {
        // A mismatch doesn't stop the loop; the streamed input tells which row failed.
        EXPECT_EQ(xml_text(one.text), one.escaped) << one.text;
    }
}

} // namespace
