// Reading vantrel-record's own options. Pure: it looks at the words only,
// and it never takes a word after NAME for itself.
#include "record/options.h"

#include <string_view>

#include "record/every_cpu.h"
#include "support/text.h"

namespace {

Failure usage_failure(std::string message)
{
    return {std::move(message), usage_error_status};
}

// "--cpu N" or "--cpu=N": the value and how many words it took, or 0 words
// when the option is missing its value.
struct Value {
    std::string text;
    // 0 means no value was found. "--cpu=" gives 1 word with empty text, which the caller judges
    // separately.
    std::size_t words = 0;
};

Value option_value(const std::vector<std::string>& words, std::size_t at, std::string_view name)
{
    const std::string_view word = words[at];
    // The caller has already matched the word with names_option, so only the character after the
    // name needs a look.
    if (word.size() > name.size() && word[name.size()] == '=') {
        return {std::string(word.substr(name.size() + 1)), 1};
    }
    if (at + 1 < words.size()) {
        // The next word is taken whatever it looks like: in "--cpu --force" the value is
        // "--force".
        return {words[at + 1], 2};
    }
    return {};
}

bool names_option(std::string_view word, std::string_view name)
{
    // Requiring '=' straight after the name keeps a longer word such as "--cpus" from passing as
    // "--cpu"; it ends up as an unknown option.
    return word == name || (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
}

} // namespace

RecordOptionReading read_record_options(const std::vector<std::string>& words)
{
    RecordOptionReading reading;
    RecordOptions& options = reading.options;
    std::size_t at = 1;
    bool runs_given = false;
    while (at < words.size()) {
        const std::string_view word = words[at];
        // After "--" the next word is NAME even if it starts with a dash.
        if (word == "--") {
            ++at;
            break;
        }
        // Help and version return at once, so no NAME is required and later words are not checked.
        // A faulty word before them has already returned its failure.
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
        if (word == "--every-cpu") {
            options.every_cpu = true;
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
                reading.failure = usage_failure(std::string(name) + " needs a value");
                return reading;
            }
            // The number is worked out for --vantrel too, but that branch comes first and ignores
            // it, so a path need not be numeric.
            const std::optional<std::uint32_t> number = whole_number_of<std::uint32_t>(value.text);
            if (vantrel) {
                if (value.text.empty()) {
                    reading.failure = usage_failure("--vantrel needs the path of a vantrel program");
                    return reading;
                }
                options.vantrel_path = value.text;
            } else if (!number) {
                reading.failure
                    = usage_failure(std::string(name) + " takes a whole number, not \"" + value.text + "\"");
                return reading;
            } else if (cpu) {
                // A repeated option overwrites the earlier value, so the last one counts.
                options.cpu = number;
            } else if (*number == 0 || *number > most_runs) {
                reading.failure
                    = usage_failure("--runs takes 1 to " + std::to_string(most_runs) + " runs, not " + value.text);
                return reading;
            } else {
                options.runs = *number;
                runs_given = true;
            }
            // Moves past one word for "--cpu=5" and two for "--cpu 5".
            at += value.words;
            continue;
        }
        // A lone "-" is not an option; it falls through to the break and becomes NAME.
        if (word.starts_with('-') && word.size() > 1) {
            reading.failure = usage_failure("unknown option '" + std::string(word) + "'");
            return reading;
        }
        break;
    }
    if (at >= words.size() || words[at].empty()) {
        reading.failure = usage_failure("no NAME: give the name the saved runs take, then vantrel's options");
        return reading;
    }
    options.name = words[at++];
    // One "--" between NAME and vantrel's options is dropped; a second one would be passed on to
    // vantrel.
    if (at < words.size() && words[at] == "--") {
        ++at;
    }
    options.vantrel_words.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    // Checked after the loop, so the conflict is found in whichever order the two were given. A
    // --cpu after NAME is one of vantrel's words and does not count.
    if (options.every_cpu && options.cpu) {
        reading.failure = usage_failure("--every-cpu runs on each CPU in turn; it cannot be given with --cpu");
        return reading;
    }
    // The short plan stands in only when no vantrel word was given at all; a single one replaces
    // it whole.
    if (options.every_cpu && options.vantrel_words.empty()) {
        options.vantrel_words.assign(every_cpu_default_plan.begin(), every_cpu_default_plan.end());
    }
    // A survey of every CPU is a quick look at each: one run a CPU unless
    // more are asked for.
    if (options.every_cpu && !runs_given) {
        // The flag is needed because options.runs alone cannot tell a given --runs from the
        // default.
        options.runs = 1;
    }
    return reading;
}
