// The command line read into the options record. Pure: the diagnostics are
// returned for the caller to print, and nothing is looked at past the point
// where reading stops.
#include "format/options.h"

#include <cstring>
#include <limits>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string diagnostic(const char* what, char letter)
{
    return std::string(what) + " -- '" + letter + "'";
}

} // namespace

std::int32_t convert_value(const char* text)
{
    while (is_space(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // Accumulate the magnitude, stopping once it is past the range: the rest
    // of a long run of digits cannot bring it back.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude >= limit) {
            magnitude = limit;
            while (text[1] >= '0' && text[1] <= '9') {
                ++text;
            }
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

OptionReading read_options(int count, const char* const words[])
{
    OptionReading reading;
    Options& options = reading.options;
    int word = 1;
    while (word < count) {
        const char* const letters = words[word];
        if (letters[0] != '-' || letters[1] == '\0') {
            break; // not an option word, or "-" alone: reading stops here
        }
        ++word;
        if (std::strcmp(letters, "--") == 0) {
            break;
        }
        for (const char* letter = letters + 1; *letter != '\0'; ++letter) {
            if (*letter == 'h') {
                options.help = true; // nothing after -h is looked at
                reading.next_word = word;
                return reading;
            }
            if (*letter == 'g' || *letter == 'm') {
                // The value is the rest of this word, or else the next word.
                const char* value = letter + 1;
                if (*value == '\0') {
                    if (word == count) {
                        reading.diagnostics.push_back(diagnostic("option requires an argument", *letter));
                        break;
                    }
                    value = words[word++];
                }
                (*letter == 'g' ? options.gigabytes_per_pass : options.megabytes_per_array) = convert_value(value);
                (*letter == 'g' ? options.gigabytes_text : options.megabytes_text) = value;
                (*letter == 'g' ? options.gigabytes_given : options.megabytes_given) = true;
                break;
            }
            switch (*letter) {
            case 'i': options.fix_sweep = true; break;
            case 'f': options.real_sweep = true; break;
            case 'e': options.fix_flow = true; break;
            case 'p': options.real_flow = true; break;
            default: reading.diagnostics.push_back(diagnostic("invalid option", *letter)); break;
            }
        }
    }
    reading.next_word = word;
    return reading;
}

bool chooses_a_benchmark(const Options& options)
{
    return options.fix_sweep || options.real_sweep || options.fix_flow || options.real_flow;
}

OptionReading read_option_words(const std::vector<std::string>& words)
{
    std::vector<const char*> pointers;
    pointers.reserve(words.size());
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    return read_options(static_cast<int>(pointers.size()), pointers.data());
}
