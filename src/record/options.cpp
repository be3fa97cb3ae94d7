// Reading vantrel-record's own options. Pure: it looks at the words only,
// and it never takes a word after NAME for itself.
#include "record/options.h"

#include <charconv>
#include <string_view>

namespace {

// A whole decimal number, nothing before or after it.
bool read_count(std::string_view text, std::uint32_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "--cpu N" or "--cpu=N": the value and how many words it took, or 0 words
// when the option is missing its value.
struct Value {
    std::string text;
    std::size_t words = 0;
};

Value option_value(const std::vector<std::string>& words, std::size_t at, std::string_view name)
{
    const std::string_view word = words[at];
    if (word.size() > name.size() && word[name.size()] == '=') {
        return {std::string(word.substr(name.size() + 1)), 1};
    }
    if (at + 1 < words.size()) {
        return {words[at + 1], 2};
    }
    return {};
}

bool names_option(std::string_view word, std::string_view name)
{
    return word == name || (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
}

} // namespace

RecordOptionReading read_record_options(const std::vector<std::string>& words)
{
    RecordOptionReading reading;
    RecordOptions& options = reading.options;
    std::size_t at = 1;
    while (at < words.size()) {
        const std::string_view word = words[at];
        if (word == "--") {
            ++at;
            break;
        }
        if (word == "-h" || word == "--help") {
            options.help = true;
            return reading;
        }
        if (word == "--version") {
            options.version = true;
            return reading;
        }
        if (word == "--force") {
            options.force = true;
            ++at;
            continue;
        }
        const bool cpu = names_option(word, "--cpu");
        const bool runs = names_option(word, "--runs");
        const bool vantrel = names_option(word, "--vantrel");
        if (cpu || runs || vantrel) {
            const std::string_view name = cpu ? "--cpu" : runs ? "--runs" : "--vantrel";
            const Value value = option_value(words, at, name);
            if (value.words == 0) {
                reading.error = std::string(name) + " needs a value";
                return reading;
            }
            std::uint32_t number = 0;
            if (vantrel) {
                if (value.text.empty()) {
                    reading.error = "--vantrel needs the path of a vantrel program";
                    return reading;
                }
                options.vantrel_path = value.text;
            } else if (!read_count(value.text, number)) {
                reading.error = std::string(name) + " takes a whole number, not \"" + value.text + "\"";
                return reading;
            } else if (cpu) {
                options.cpu = number;
            } else if (number == 0 || number > most_runs) {
                reading.error = "--runs takes 1 to " + std::to_string(most_runs) + " runs, not " + value.text;
                return reading;
            } else {
                options.runs = number;
            }
            at += value.words;
            continue;
        }
        if (word.starts_with('-') && word.size() > 1) {
            reading.error = "unknown option '" + std::string(word) + "'";
            return reading;
        }
        break;
    }
    if (at >= words.size() || words[at].empty()) {
        reading.error = "no NAME: give the name the saved runs take, then vantrel's options";
        return reading;
    }
    options.name = words[at++];
    if (at < words.size() && words[at] == "--") {
        ++at;
    }
    options.vantrel_words.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    return reading;
}
