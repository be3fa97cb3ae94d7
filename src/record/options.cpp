// Reading vantrel-record's own options. Pure: it looks at the words only,
// and it never takes a word after NAME for itself.
#include "record/options.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "record/every_cpu.h"
#include "support/long_options.h"
#include "support/text.h"

namespace {

// Attaches usage_error_status to the message, so every refusal made while reading the options
// carries that status.
Failure usage_failure(std::string message)
{
    return {std::move(message), usage_error_status};
}

// Reading one option that takes a value (--cpu, --runs, --vantrel) from
// words[at], and the word after it when the value is there.
struct ValuedOption {
    bool matched = false;
    // How many words the option used up, its value included when that is a word of its own;
    // read_record_options moves on by this count.
    std::size_t words = 1;
    Outcome failure;
};

// A result with `matched` false means the word is none of these options and `options` is
// untouched. Otherwise the value has been stored, or `failure` says why not. An option given twice
// keeps the later value: "--cpu 3 --cpu 5" leaves 5.
ValuedOption take_valued_option(const std::vector<std::string>& words, std::size_t at, RecordOptions& options)
{
    const std::string_view word = words[at];
    const bool cpu = long_option(word, "--cpu").matched;
    const bool runs = long_option(word, "--runs").matched;
    // The options that name a program to run: vantrel's, side b's vantrel
    // of --alternate, and each companion's.
    const std::tuple<std::string_view, std::string*, std::string_view> paths[] = {
        {program_path_option(Program::vantrel), &options.vantrel_path, "vantrel"},
        {"--vantrel-b", &options.vantrel_b_path, "vantrel"},
        {program_path_option(Program::latency), &options.latency_path, program_file_name(Program::latency)},
        {program_path_option(Program::bandwidth), &options.bandwidth_path, program_file_name(Program::bandwidth)},
    };
    // Stays null for --cpu and --runs, which is how the code below tells a path from a number.
    std::string* path = nullptr;
    // Provisional until the loop below has run: it is "--runs" even for a word that is no option
    // at all, which the early return then drops.
    std::string_view name = cpu ? "--cpu" : "--runs";
    std::string_view program = "vantrel";
    for (const auto& [option, field, file] : paths) {
        if (long_option(word, option).matched) {
            path = field;
            name = option;
            program = file;
        }
    }
    if (!cpu && !runs && path == nullptr) {
        return {};
    }
    // A null pointer, not the empty text, tells the reader that no word follows; an empty word
    // that is really there is still passed on as a value.
    const std::string_view next = at + 1 < words.size() ? std::string_view(words[at + 1]) : "";
    const LongOption option = long_option_with_value(word, at + 1 < words.size() ? &next : nullptr, name);
    if (!option.value) {
        return {true, 1, usage_failure(std::string(name) + " needs a value")};
    }
    const std::string& text = *option.value;
    // Tried for a path too, where the result is ignored; only --cpu and --runs need it to succeed.
    const std::optional<std::uint32_t> number = whole_number_of<std::uint32_t>(text);
    if (path != nullptr) {
        if (text.empty()) {
            return {true, 1,
                    usage_failure(std::string(name) + " needs the path of a " + std::string(program) + " program")};
        }
        *path = text;
    } else if (!number) {
        return {true, 1, usage_failure(std::string(name) + " takes a whole number, not \"" + text + "\"")};
    } else if (cpu) {
        // Taken before the range check below, which is for --runs alone: CPU 0 is accepted, while
        // "--runs 0" is refused.
        options.cpu = number;
    } else if (*number == 0 || *number > most_runs) {
        return {true, 1, usage_failure("--runs takes 1 to " + std::to_string(most_runs) + " runs, not " + text)};
    } else {
        options.runs = *number;
        // Lets take_side_b tell a given count from the default: "--alternate --runs 3" keeps 3.
        options.runs_given = true;
    }
    return {true, option.words, std::nullopt};
}

// Side b of --alternate: the words after --versus, which are then no
// longer side a's.
Outcome take_side_b(RecordOptions& options)
{
    // Without --alternate the words are not searched, so a --versus among them stays an ordinary
    // word for vantrel.
    if (!options.alternate) {
        return options.vantrel_b_path.empty()
            ? Outcome{}
            : usage_failure("--vantrel-b names side b's vantrel of --alternate; give --alternate too");
    }
    if (options.every_cpu || options.every_socket) {
        return usage_failure("--alternate runs two sides in turn on one CPU; it cannot be given with "
                             + std::string(options.every_cpu ? "--every-cpu" : "--every-socket"));
    }
    if (!options.runs_given) {
        options.runs = default_alternate_pairs;
    }
    std::vector<std::string>& words = options.vantrel_words;
    const auto versus = std::find(words.begin(), words.end(), versus_word);
    if (versus == words.end()) {
        return std::nullopt;
    }
    // Copied out before the erase, which would destroy these words. From "a --versus b c", side a
    // keeps "a" and side b gets "b c".
    std::vector<std::string> side_b(versus + 1, words.end());
    words.erase(versus, words.end());
    // The search above stopped at the first --versus, so a second one can only be in side b.
    if (words.empty() || side_b.empty() || std::find(side_b.begin(), side_b.end(), versus_word) != side_b.end()) {
        return usage_failure("--versus stands once between side a's vantrel options and side b's, both given");
    }
    options.vantrel_words_b = std::move(side_b);
    return std::nullopt;
}

// NAME at words[at], then an optional "--" and the words for vantrel; a
// survey's own plan when it was given none.
Outcome take_name_and_vantrel_words(const std::vector<std::string>& words, std::size_t at, RecordOptions& options)
{
    // `at` equals the size when the options used up every word; an empty NAME is refused as well.
    if (at >= words.size() || words[at].empty()) {
        return usage_failure("no NAME: give the name the saved runs take, then vantrel's options");
    }
    options.name = words[at++];
    // Only one of the two is taken. After "--", a word that would choose a program goes to vantrel
    // instead; after a program word, a "--" stays among the words passed on.
    if (at < words.size() && words[at] == "--") {
        ++at;
    } else if (const std::optional<Program> program = at < words.size() ? program_chosen_by(words[at]) : std::nullopt) {
        options.program = *program;
        ++at;
    }
    options.vantrel_words.assign(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    // Conflicts are checked only here, once all options are read, so their order on the command
    // line does not matter.
    if (options.every_cpu && options.cpu) {
        return usage_failure("--every-cpu runs on each CPU in turn; it cannot be given with --cpu");
    }
    if (options.every_socket && (options.cpu || options.every_cpu)) {
        return usage_failure("--every-socket chooses one CPU of each socket; it cannot be given with "
                             + std::string(options.cpu ? "--cpu" : "--every-cpu"));
    }
    if (options.alternate && options.program != Program::vantrel) {
        return usage_failure("--alternate records two builds or option sets of vantrel; it cannot be given with "
                             + std::string(program_choosing_word(options.program)));
    }
    // Needs vantrel_words already filled, since it splits that list in two.
    if (Outcome refusal = take_side_b(options)) {
        return refusal;
    }
    // A companion program given no words keeps its empty list: the default plan is for vantrel
    // alone.
    if (options.every_cpu && options.vantrel_words.empty() && options.program == Program::vantrel) {
        options.vantrel_words.assign(every_cpu_default_plan.begin(), every_cpu_default_plan.end());
    }
    return std::nullopt;
}

} // namespace

// Starts at words[1] and reads options until NAME, a "--" or the end of the words, then hands the
// rest to take_name_and_vantrel_words. The first failure ends the reading, with whatever was
// already stored left in `options`.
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
        // Returns at once, so later words are not checked and no NAME is needed; a bad option
        // before it is still refused first.
        if (word == "-h" || word == "--help") {
            options.help = true;
            return reading;
        }
        if (word == "--version") {
            options.version = true;
            return reading;
        }
        // The options without a value, each the flag it sets.
        const std::pair<std::string_view, bool*> flags[] = {
            {"--force", &options.force},
            {"--every-cpu", &options.every_cpu},
            {"--every-socket", &options.every_socket},
            {"--alternate", &options.alternate},
        };
        // Compares the whole word, so "--force=yes" does not set the flag and goes on to the
        // checks below.
        const auto flag
            = std::find_if(std::begin(flags), std::end(flags), [&](const auto& named) { return named.first == word; });
        if (flag != std::end(flags)) {
            *flag->second = true;
            ++at;
            continue;
        }
        const ValuedOption valued = take_valued_option(words, at, options);
        if (valued.failure) {
            reading.failure = valued.failure;
            return reading;
        }
        if (valued.matched) {
            at += valued.words;
            continue;
        }
        // A lone "-" is not refused as an option and becomes NAME.
        if (word.starts_with('-') && word.size() > 1) {
            reading.failure = usage_failure("unknown option '" + std::string(word) + "'");
            return reading;
        }
        break;
    }
    reading.failure = take_name_and_vantrel_words(words, at, options);
    return reading;
}
