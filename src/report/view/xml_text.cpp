// Which characters XML 1.0 admits, and the escapes for the five markup
// characters. Pure: it only decodes and rewrites the text it is given.
#include "report/view/xml_text.h"

#include <cstdint>

#include "support/terminal_text.h"

namespace {

bool allowed_in_xml(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

std::string xml_text(std::string_view text)
{
    std::string escaped;
    while (!text.empty()) {
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(text, code);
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
