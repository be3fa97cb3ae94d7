// The family's JSON envelope, its numbers and its text, written through
// nlohmann. It holds no figure of any program's; each format adds its own.
#include "format/json_document.h"

#include <cmath>
#include <cstdio>

#include "support/terminal_text.h"

namespace {

// Every string of `value`, at any depth, in utf8_text.
JsonObject with_utf8_text(const JsonObject& value)
{
    if (value.is_string()) {
        return utf8_text(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        JsonObject array = JsonObject::array();
        for (const JsonObject& element : value) {
            array.push_back(with_utf8_text(element));
        }
        return array;
    }
    if (value.is_object()) {
        JsonObject object = JsonObject::object();
        for (const auto& [name, member] : value.items()) {
            object[utf8_text(name)] = with_utf8_text(member);
        }
        return object;
    }
    return value;
}

} // namespace

JsonObject json_envelope(std::string_view format, std::uint32_t version, std::string_view program)
{
    JsonObject object;
    object["format"] = format;
    object["version"] = version;
    object["program"] = program;
    return object;
}

JsonObject json_number(double value)
{
    return std::isfinite(value) ? JsonObject(value) : JsonObject(nullptr);
}

JsonObject json_number(const std::optional<double>& value)
{
    return value ? json_number(*value) : JsonObject(nullptr);
}

std::string utf8_text(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(text, code);
        if (length == 0) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o",
                          static_cast<unsigned int>(static_cast<unsigned char>(text[0])));
            kept += octal;
            text.remove_prefix(1);
            continue;
        }
        kept += text.substr(0, length);
        text.remove_prefix(length);
    }
    return kept;
}

std::string json_line(const JsonObject& object, bool ascii_only)
{
    // Every string is valid UTF-8 by now; the handler would only ever
    // replace what slipped past, never throw.
    return with_utf8_text(object).dump(-1, ' ', ascii_only, JsonObject::error_handler_t::replace) + "\n";
}
