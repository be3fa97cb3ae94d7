// UTF-8 decoding just far enough to tell which characters XML 1.0 admits,
// and the escapes for the five markup characters.
#include "report/xml_text.h"

#include <cstdint>

namespace {

bool allowed_in_xml(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of the valid UTF-8 sequence at the start of `text` and its
// character, or 0 when the first byte does not begin one.
std::size_t decode(std::string_view text, std::uint32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The lead byte gives the length, the smallest character that length
    // may carry, and the character's top bits.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    code = lead & (0x7Fu >> length);
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms and surrogate halves are not valid UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string xml_text(std::string_view text)
{
    std::string escaped;
    while (!text.empty()) {
        std::uint32_t code = 0;
        const std::size_t length = decode(text, code);
        if (length == 0 || !allowed_in_xml(code)) {
            escaped += "\xEF\xBF\xBD"; // U+FFFD, the replacement character
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        switch (code) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += text.substr(0, length); break;
        }
        text.remove_prefix(length);
    }
    return escaped;
}
