// Small readers and writers of plain text that every program needs. Pure:
// no I/O of any kind.
#include "support/text.h"

#include <algorithm>
#include <cstdio>

// Formats in two passes: the first, with no buffer, only measures, and the second writes into a
// string of that length.
std::string format_list(const char* pattern, va_list arguments)
{
    // A va_list is used up by the pass that reads it, so the second pass needs a copy taken before
    // the first.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    // A negative length, vsnprintf's sign of an error, gives an empty string instead of a huge
    // size.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = format_list(pattern, arguments);
    va_end(arguments);
    return text;
}

void append_escaped(std::string& text, char c)
{
    if (!is_control_byte(c)) {
        text += c;
        return;
    }
    // Room for the backslash, three digits and the terminator: DEL becomes \177.
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
    text += octal;
}

std::string control_bytes_replaced(std::string_view text, char replacement)
{
    std::string replaced;
    replaced.reserve(text.size());
    for (const char c : text) {
        replaced += is_control_byte(c) ? replacement : c;
    }
    return replaced;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string_view::npos) {
        // The last word has no blank after it; the minimum turns npos into the end of the line.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool has_item(std::string_view list, std::string_view word)
{
    // The bound includes list.size() so that an empty item is seen after a trailing comma, or in
    // an empty list.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        if (list.substr(at, end - at) == word) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

std::optional<std::uint64_t> leading_number(std::string_view text)
{
    std::size_t at = text.find_first_not_of(" \t");
    // For a text of blanks alone `at` is npos, which fails the size test before any byte is read.
    const auto is_digit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (!is_digit()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    constexpr std::uint64_t largest = ~std::uint64_t{0};
    for (; is_digit(); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before multiplying, as the product would wrap: after 1844674407370955161 a digit
        // 5 still fits, a 6 does not.
        if (number > (largest - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

std::string joined_words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        // Comparing addresses keeps the blank after an empty first word: {"", "a"} gives " a".
        if (!text.empty() || &word != words.data()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}
