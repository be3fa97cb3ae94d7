// Small readers and writers of plain text that every program needs: lines,
// words, numbers and printf-style formatting. Pure: no I/O of any kind.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// printf-style text into a string, from the arguments or from a va_list.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format_list(const char* pattern, va_list arguments) __attribute__((format(printf, 1, 0)));

// Whether a byte is a control character (below 0x20, or DEL), which no
// message or file written here lets through as it is.
inline bool is_control_byte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// `c`, or for a control byte its octal escape ("\001"), at the end of `text`.
void append_escaped(std::string& text, char c);

// The text with each control byte replaced by `replacement`.
std::string control_bytes_replaced(std::string_view text, char replacement);

// The text without the blanks and tabs at either end.
std::string_view trimmed(std::string_view text);

// The words of a line, separated by one or more blanks.
std::vector<std::string_view> words_of(std::string_view line);

// The words one after another, one blank between each two: "" for none.
std::string joined_words(const std::vector<std::string>& words);

// Whether `word` is one of the comma-separated items of `list`.
bool has_item(std::string_view list, std::string_view word);

// Calls `each` with every line of `text`, without its line end.
template <typename Each>
void for_each_line(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        each(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The whole of `text` read as a decimal number of the type asked for;
// nothing for an empty text, any other byte or a number that does not fit.
template <typename Number>
std::optional<Number> whole_number_of(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The number between `opening` and `closing` that make the whole of `text`
// ("[12.5" with "[" and "", "13.0]" with "" and "]"); nothing otherwise.
template <typename Number>
std::optional<Number> bracketed_number_of(std::string_view text, std::string_view opening, std::string_view closing)
{
    if (text.size() < opening.size() + closing.size() || !text.starts_with(opening) || !text.ends_with(closing)) {
        return std::nullopt;
    }
    return whole_number_of<Number>(text.substr(opening.size(), text.size() - opening.size() - closing.size()));
}

// A decimal number at the start of `text` after blanks and tabs, up to the
// first byte that is not a digit; nothing when there are no digits or the
// number does not fit in 64 bits.
std::optional<std::uint64_t> leading_number(std::string_view text);
