// Escaping text from outside before it reaches a terminal or a message.
// Pure: it decodes UTF-8 only as far as it needs to tell what to escape.
#include "support/terminal_text.h"

#include <cstdio>

namespace {

// Characters a terminal acts on, or that reorder the text around them on
// a terminal that lays out bidirectional text.
bool acted_on(std::uint32_t code)
{
    return code < 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e
        || code == 0x200f || (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

void append_octal(std::string& text, unsigned char byte)
{
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned int>(byte));
    text += octal;
}

} // namespace

std::size_t utf8_sequence(std::string_view text, std::uint32_t& code)
{
    if (text.empty()) {
        return 0;
    }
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
    // Overlong forms, surrogate halves and what lies past U+10FFFF are not
    // valid UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

std::string display_name(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(text, code);
        if (length == 1 && code == '\n') {
            shown += "\\n";
        } else if (length == 0) {
            append_octal(shown, static_cast<unsigned char>(text[0]));
        } else if (acted_on(code)) {
            for (const char byte : text.substr(0, length)) {
                append_octal(shown, static_cast<unsigned char>(byte));
            }
        } else {
            shown += text.substr(0, length);
        }
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return shown;
}
