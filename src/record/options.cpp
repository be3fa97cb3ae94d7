// Reading vantrel-record's own options. Pure: it looks at the words only,
// and it never takes a word after NAME for itself.
#include "record/options.h"

#include <string_view>

#include "record/every_cpu.h"
#include "support/long_options.h"
#include "support/text.h"

namespace {

Failure usage_failure(std::string message)
{
    return {std::move(message), usage_error_status};
}

// Reading one option that takes a value (--cpu, --runs, --vantrel) from
// words[at], and the word after it when the value is there.
struct ValuedOption {
    bool matched = false;
    std::size_t words = 1;
    Outcome failure;
};

ValuedOption take_valued_option(const std::vector<std::string>& words, std::size_t at, RecordOptions& options,
                                bool& runs_given)
{
    const std::string_view word = words[at];
    const bool cpu = long_option(word, "--cpu").matched;
    const bool runs = long_option(word, "--runs").matched;
    const bool vantrel = long_option(word, "--vantrel").matched;
    if (!cpu && !runs && !vantrel) {
        return {};
    }
    const std::string_view name = cpu ? "--cpu" : runs ? "--runs" : "--vantrel";
    const std::string_view next = at + 1 < words.size() ? std::string_view(words[at + 1]) : "";
    const LongOption option = long_option_with_value(word, at + 1 < words.size() ? &next : nullptr, name);
    if (!option.value) {
        return {true, 1, usage_failure(std::string(name) + " needs a value")};
    }
    const std::string& text = *option.value;
    const std::optional<std::uint32_t> number = whole_number_of<std::uint32_t>(text);
    if (vantrel) {
        if (text.empty()) {
            return {true, 1, usage_failure("--vantrel needs the path of a vantrel program")};
        }
        options.vantrel_path = text;
    } else if (!number) {
        return {true, 1, usage_failure(std::string(name) + " takes a whole number, not \"" + text + "\"")};
    } else if (cpu) {
        options.cpu = number;
    } else if (*number == 0 || *number > most_runs) {
        return {true, 1, usage_failure("--runs takes 1 to " + std::to_string(most_runs) + " runs, not " + text)};
    } else {
        options.runs = *number;
        runs_given = true;
    }
    return {true, option.words, std::nullopt};
}

// NAME at words[at], then an optional "--" and the words for vantrel; a
// survey's own plan and runs when it was given neither.
Outcome take_name_and_vantrel_words(const std::vector<std::string>& words, std::size_t at, RecordOptions& options,
                                    bool runs_given)
{
    if (at >= words.size() || words[at].empty()) {
        return usage_failure("no NAME: give the name the saved runs take, then vantrel's options");
    }
    options.name = words[at++];
    if (at < words.size() && words[at] == "--") {
        ++at;
    }
    options.vantrel_words.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    if (options.every_cpu && options.cpu) {
        return usage_failure("--every-cpu runs on each CPU in turn; it cannot be given with --cpu");
    }
    if (options.every_cpu && options.vantrel_words.empty()) {
        options.vantrel_words.assign(every_cpu_default_plan.begin(), every_cpu_default_plan.end());
    }
    // A survey of every CPU is a quick look at each: one run a CPU unless
    // more are asked for.
    if (options.every_cpu && !runs_given) {
        options.runs = 1;
    }
    return std::nullopt;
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
        if (word == "--force" || word == "--every-cpu") {
            (word == "--force" ? options.force : options.every_cpu) = true;
            ++at;
            continue;
        }
        const ValuedOption valued = take_valued_option(words, at, options, runs_given);
        if (valued.failure) {
            reading.failure = valued.failure;
            return reading;
        }
        if (valued.matched) {
            at += valued.words;
            continue;
        }
        if (word.starts_with('-') && word.size() > 1) {
            reading.failure = usage_failure("unknown option '" + std::string(word) + "'");
            return reading;
        }
        break;
    }
    reading.failure = take_name_and_vantrel_words(words, at, options, runs_given);
    return reading;
}
