// The baseline command: its options, its figures files read whole, the
// baseline made by the format module and renamed into place.
#include "report/baseline_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "format/baseline_file.h"
#include "report/read/machine_beside.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/long_options.h"
#include "support/pending_file.h"
#include "support/standard_output.h"
#include "support/terminal_text.h"
#include "support/text.h"

namespace {

// Turns the figures files named on the command line into one baseline file and reports what went
// into it. The words are first checked to be a --baseline command, then parsed into options, so a
// usage error ends the command before an input is opened. Each input is read and parsed into a
// sample, or passed over, before the pending file is created, so bad input leaves the target as it
// was. The summary goes to standard output after the rename.
constexpr std::string_view program_name = "vantrel-report";
constexpr std::string_view baseline_option = "--baseline";
// Exclusive bound: a margin of the whole median would put a bandwidth's threshold at 0.
constexpr double most_tolerance_percent = 100;
constexpr std::string_view machine_suffix = ".machine";
constexpr std::string_view output_suffix = ".txt";

constexpr const char* baseline_usage = R"(Usage: vantrel-report --fleet --baseline FILE [OPTION]... FIGURES...
Makes the baseline that `vantrel-record --check` compares a node with,
from the figures files of a survey (`vantrel-record --check-figures F` on
each node, as the Slurm survey recipe saves them: DIR/survey-* will do,
the recorded runs among them passed over): for each kind of hardware
(CPU model, cache sizes, CPUs, memory) an entry with each figure's
median over the hosts and the threshold beyond which a node is slow: the
median less (for a latency, plus) the larger of PCT percent of it and
3 x 1.4826 x the hosts' median absolute deviation, as --fleet marks a
host slow. A host of several files counts once, with their median; the
files of one host alone stand in for hosts, each its own. A bandwidth
whose hosts spread so widely that this leaves no threshold above 0 is
left out of its entry, and said.

  --tolerance PCT  the least margin, in percent of the median (default 20)
  --force          replace FILE
  -h, --help       this text
)";

// The usage text is a literal and cannot follow the constant, so changing the default without the
// text stops the build.
static_assert(default_baseline_tolerance_percent == 20, "the usage text gives the default tolerance");

struct BaselineOptions {
    std::string path;
    double tolerance_percent = default_baseline_tolerance_percent;
    bool force = false;
    bool help = false;
    std::vector<std::string> inputs;
};

// Parses left to right from word 1, past the program name, and stops at the first word it refuses.
// A repeated option overrides the earlier one. What must be present is checked after the loop, so
// the order of options does not matter.
Result<BaselineOptions> read_baseline_options(const std::vector<std::string>& words)
{
    BaselineOptions options;
    bool fleet = false;
    bool options_end = false;
    const auto refuse = [](const std::string& message) {
        return Result<BaselineOptions>{std::nullopt, {message, usage_error_status}};
    };
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string& word = words[at];
        // A named local because next points at it. next is null at the last word, which tells a
        // missing value from one given as an empty word.
        const std::string_view next_word = at + 1 < words.size() ? std::string_view(words[at + 1]) : "";
        const std::string_view* next = at + 1 < words.size() ? &next_word : nullptr;
        // Tested before the options: after "--" even "--force" is an input, and a lone "-" stands
        // for standard input.
        if (options_end || word == "-" || !word.starts_with('-')) {
            options.inputs.push_back(word);
        } else if (word == "--") {
            options_end = true;
        } else if (const LongOption baseline = long_option_with_value(word, next, baseline_option); baseline.matched) {
            if (!baseline.value || baseline.value->empty()) {
                return refuse("--baseline needs a FILE");
            }
            options.path = *baseline.value;
            // The loop's own ++at takes one word, so this skips just the rest: an option at index
            // 3 that took 2 words leaves at at 4, and the loop goes on at 5.
            at += baseline.words - 1;
        } else if (const LongOption tolerance = long_option_with_value(word, next, "--tolerance"); tolerance.matched) {
            const std::string value = tolerance.value.value_or("");
            double percent = 0;
            // The whole value must be consumed, so "20%" is refused because parsing ends before
            // the percent sign. from_chars accepts "nan" and "inf"; NaN would slip through both
            // range comparisons, which are false for it, hence the isfinite test.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(percent)
                || percent <= 0 || percent >= most_tolerance_percent) {
                return refuse(format("invalid --tolerance '%s': give a percentage above 0 and below 100",
                                     display_name(value).c_str()));
            }
            options.tolerance_percent = percent;
            at += tolerance.words - 1;
        } else if (word == "--fleet") {
            fleet = true;
        } else if (word == "--force") {
            options.force = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
        } else {
            return refuse(format("%s does not go with --baseline", display_name(word).c_str()));
        }
    }
    // Help needs neither --fleet nor inputs, but it is looked at after the loop, so a bad word
    // anywhere on the line is still refused.
    if (options.help) {
        return {options, {}};
    }
    if (!fleet) {
        return refuse("--baseline goes with --fleet: vantrel-report --fleet --baseline FILE FIGURES...");
    }
    if (options.inputs.empty()) {
        return refuse("no figures files: give those `vantrel-record --check-figures` saved");
    }
    return {options, {}};
}

int refuse_usage(const Failure& failure)
{
    report_error(program_name, failure.message);
    (void)write_all(STDERR_FILENO, try_help_line(program_name));
    return failure.exit_status;
}

// A file of a recorded run in a survey's directory: a saved output with its
// machine file beside it, or that machine file, NAME.machine beside NAME.txt.
bool is_recorded_run_file(const std::string& input)
{
    // The error_code overload keeps is_regular_file from throwing on a path it cannot examine;
    // such a path counts as no regular file.
    std::error_code ignored;
    const std::string_view name = input;
    // The partner is looked for from either side: "a-1.machine" is cut to "a-1" and needs
    // "a-1.txt", while another name needs the file machine_path gives for it.
    if (name.ends_with(machine_suffix)) {
        return std::filesystem::is_regular_file(
            std::string(name.substr(0, name.size() - machine_suffix.size())).append(output_suffix), ignored);
    }
    return std::filesystem::is_regular_file(machine_path(input), ignored);
}

} // namespace

// Looks for the option's name without judging its value, so a --baseline that lacks its FILE still
// comes to run_baseline, whose parser words the refusal. Words after "--" are inputs and do not
// count.
bool is_baseline_command(const std::vector<std::string>& words)
{
    for (std::size_t at = 1; at < words.size() && words[at] != "--"; ++at) {
        if (long_option(words[at], baseline_option).matched) {
            return true;
        }
    }
    return false;
}

int run_baseline(const std::vector<std::string>& words)
{
    const Result<BaselineOptions> reading = read_baseline_options(words);
    if (!reading.value) {
        return refuse_usage(reading.failure);
    }
    const BaselineOptions& options = *reading.value;
    if (options.help) {
        (void)std::fwrite(baseline_usage, 1, std::strlen(baseline_usage), stdout);
        const Outcome failure = finish_standard_output(usage_error_status);
        return failure ? reported(program_name, *failure) : 0;
    }
    std::vector<FigureSample> samples;
    std::size_t passed_over = 0;
    for (const std::string& input : options.inputs) {
        // Standard input may be a pipe, which the reader for regular files is not meant for. Both
        // reads have the same size limit.
        const Result<std::string> text
            = input == "-" ? read_whole_file("/dev/stdin", most_file_bytes) : read_regular_file(input, most_file_bytes);
        // The content decides first: a figures file is used even with a machine file beside it. A
        // file that cannot be read is not passed over but falls through to the error below.
        if (text.value && !text.value->starts_with(figures_format_name) && input != "-"
            && is_recorded_run_file(input)) {
            ++passed_over;
            continue;
        }
        // Carries a failed read on as a failed sample, so both kinds of failure are reported in
        // one place with the input's name.
        const Result<FigureSample> sample
            = text.value ? read_figures_file(*text.value) : Result<FigureSample>{std::nullopt, text.failure};
        if (!sample.value) {
            return reported(
                program_name,
                {format("%s: %s", display_name(input).c_str(), sample.failure.message.c_str()), usage_error_status});
        }
        samples.push_back(*sample.value);
    }
    // The parser refused an empty input list, so no samples here means that each input was passed
    // over.
    if (samples.empty()) {
        return reported(program_name,
                        {format("none of the %zu files is a figures file: the survey recipe saves them as "
                                "DIR/survey-NODE-K.figures, `vantrel-record --check-figures FILE` one",
                                options.inputs.size()),
                         usage_error_status});
    }
    const SurveyBaseline survey = baseline_of_samples(samples, options.tolerance_percent);
    // Refers into survey, which must live as long as it does.
    const Baseline& baseline = survey.baseline;

    Result<PendingFile> pending = create_pending(options.path);
    if (!pending.value) {
        return reported(program_name, {pending.failure.message, usage_error_status});
    }
    int error = write_all(pending.value->fd, baseline_file_text(baseline));
    if (error == 0) {
        // Without --force an existing FILE is found by the commit itself, as EEXIST, not by an
        // earlier look, so one that appears while the inputs are read is kept too.
        error = commit_pending(*pending.value, options.force ? Replacing::allowed : Replacing::refused);
    }
    // Covers a failed write as well as a failed commit; either way the pending file is discarded
    // before the message.
    if (error != 0) {
        discard_pending(*pending.value);
        return reported(program_name,
                        {error == EEXIST
                             ? format("%s exists; --force replaces it", display_name(options.path).c_str())
                             : format("cannot write %s: %s", display_name(options.path).c_str(), std::strerror(error)),
                         usage_error_status});
    }
    // A spread as wide as the median leaves a bandwidth no threshold above
    // 0: said, since the check does not judge a figure its entry lacks.
    for (const FigureLeftOut& left_out : survey.left_out) {
        const FigureFacts facts = figure_facts(left_out.figure);
        // The margin is recovered from the rule: by the usage text's formula, a median of 10 with
        // a deviation of 3 has the margin 3 x 1.4826 x 3 = 13.3434 and the threshold -3.3434, and
        // their difference gives 13.3434 back. Unit and name are printed with a length because
        // string views need not end in a null byte.
        report_error(program_name,
                     format("%s: the hosts' spread (median %g %.*s, the rule's margin %g) leaves %.*s no threshold "
                            "above 0, so it is left out and no node is judged by it: survey more hosts, or each "
                            "one quieter",
                            display_name(left_out.entry).c_str(), left_out.rule.median,
                            static_cast<int>(facts.unit.size()), facts.unit.data(),
                            left_out.rule.median - left_out.rule.threshold, static_cast<int>(facts.name.size()),
                            facts.name.data()));
    }
    for (const BaselineEntry& entry : baseline.entries) {
        // Figures of one entry can rest on different numbers of hosts; the summary gives the
        // largest, so 8, 8 and 7 print as 8.
        std::uint32_t most_hosts = 0;
        for (const auto& [figure, figure_baseline] : entry.figures) {
            most_hosts = std::max(most_hosts, figure_baseline.hosts);
        }
        std::printf("%s: %zu figures of %u host%s (%s)\n", display_name(entry.name).c_str(), entry.figures.size(),
                    most_hosts, most_hosts == 1 ? "" : "s", display_name(hardware_text(entry.hardware)).c_str());
    }
    if (passed_over > 0) {
        std::printf("passed over %zu file%s of recorded runs: a baseline is made of the check's own figures\n",
                    passed_over, passed_over == 1 ? "" : "s");
    }
    // Buffered output can fail as late as here. The command then reports failure although the
    // baseline is already in place.
    if (const Outcome failure = finish_standard_output(usage_error_status)) {
        return reported(program_name, *failure);
    }
    return 0;
}
