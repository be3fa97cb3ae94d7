// The timed runs of a vantrel command line and the progress text of a
// recording. Pure; the clock readings come in as numbers.
#include "record/plan.h"

#include <algorithm>
#include <cmath>

#include "format/geometry.h"
#include "format/options.h"
#include "format/ranges.h"
#include "format/result_lines.h"

namespace {

// The sweeps time every block size from 1 Kb to the working block, writing
// first, then reading; the kernels run Copy, Scale, Add and Triad. Each
// moves what its result line is rated from.
void add_benchmark(std::vector<TimedRun>& plan, const Options& options, Benchmark benchmark)
{
    // The casts to unsigned would turn a negative size into a huge one, so timed_runs turns
    // negative sizes away before it calls this.
    const auto gigabytes = static_cast<std::uint64_t>(options.gigabytes_per_pass);
    if (is_sweep(benchmark)) {
        const std::vector<std::uint64_t> block_sizes_kb
            = sweep_block_sizes_kb(static_cast<std::uint64_t>(options.megabytes_per_array));
        // Entries are pushed in the order vantrel prints its results: progress_text uses the count
        // of results seen as an index into this plan, so another order would name the wrong run.
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            const std::uint64_t megabytes = gigabytes * megabytes_per_gigabyte_of(operation);
            for (const std::uint64_t block_kb : block_sizes_kb) {
                plan.push_back({line_name({benchmark, operation, static_cast<std::uint32_t>(block_kb)}), megabytes});
            }
        }
        return;
    }
    for (const Operation operation : {Operation::copy, Operation::scale, Operation::add, Operation::triad}) {
        // The block size of 0 is a filler, since line_name leaves it out for the kernels.
        plan.push_back({line_name({benchmark, operation, 0}), gigabytes * megabytes_per_gigabyte_of(operation)});
    }
}

// Puts a program name in front of the words, as on a real command line, so that the first option
// is not read in its place.
Options vantrel_options(const std::vector<std::string>& vantrel_words)
{
    std::vector<std::string> words{"vantrel"};
    words.insert(words.end(), vantrel_words.begin(), vantrel_words.end());
    return read_option_words(words).options;
}

void append_number(std::string& text, std::size_t number)
{
    text += std::to_string(number);
}

} // namespace

std::string line_name(const RowKey& key)
{
    const std::string benchmark = benchmark_name(key.benchmark);
    if (is_sweep(key.benchmark)) {
        return benchmark + " " + operation_name(key.operation) + " " + std::to_string(key.block_kb) + " Kb block";
    }
    return benchmark + " " + kernel_name(key.operation);
}

std::vector<TimedRun> timed_runs(const std::vector<std::string>& vantrel_words)
{
    const Options options = vantrel_options(vantrel_words);
    std::vector<TimedRun> plan;
    // vantrel refuses negative sizes; a plan for them would be meaningless.
    if (options.help || options.gigabytes_per_pass < 0 || options.megabytes_per_array < 0) {
        // The empty plan is an answer too: usage_refusal in record.cpp refuses the words given for
        // vantrel when nothing would be timed.
        return plan;
    }
    for (const Benchmark benchmark : chosen_benchmarks(options)) {
        add_benchmark(plan, options, benchmark);
    }
    return plan;
}

TimedRun companion_timed_run(Program program, const std::vector<std::string>& words, double estimated_seconds)
{
    std::string what(program_file_name(program));
    for (const std::string& word : words) {
        what += " " + word;
    }
    // With 0 megabytes and no estimate, work_of still counts this run as 1.
    return {what, 0, estimated_seconds};
}

bool runs_a_benchmark(const std::vector<std::string>& vantrel_words)
{
    // Sizes are not looked at here, so usage_refusal can tell words that choose no benchmark from
    // words whose plan comes out empty.
    const Options options = vantrel_options(vantrel_words);
    return !options.help && chooses_a_benchmark(options);
}

double work_of(const std::vector<TimedRun>& plan, std::size_t first, std::size_t last)
{
    double work = 0;
    for (std::size_t at = first; at < last && at < plan.size(); ++at) {
        // A run estimated at 2 s counts as 2, one without an estimate that moves 4096 megabytes as
        // 4097. The two scales do not compare, so a sum means something only when the plan keeps
        // to one of them; has_estimates tells whether all are seconds.
        work += plan[at].estimated_seconds > 0 ? plan[at].estimated_seconds
                                               : static_cast<double>(plan[at].megabytes_moved) + 1;
    }
    return work;
}

bool has_estimates(const std::vector<TimedRun>& plan)
{
    // all_of is true of an empty plan, which has no estimates to offer, hence the first test.
    return !plan.empty()
        && std::all_of(plan.begin(), plan.end(), [](const TimedRun& run) { return run.estimated_seconds > 0; });
}

// With "ab" pending, the text "c\nde" completes the line "abc" and leaves "de" for the next call,
// so a result split between two reads is counted once.
std::size_t take_result_lines(std::string& pending, std::string_view text)
{
    pending.append(text);
    std::size_t results = 0;
    std::size_t line_start = 0;
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', line_start)) {
        const std::string_view line = std::string_view(pending).substr(line_start, end - line_start);
        if (is_timed_result(read_line(line))) {
            ++results;
        }
        line_start = end + 1;
    }
    // Erased once after the loop, since line_start and the views of the lines point into pending
    // while it is scanned.
    pending.erase(0, line_start);
    return results;
}

std::optional<double> seconds_left(double megabytes_done, double seconds_at_last_result, double megabytes_left,
                                   double seconds_now)
{
    if (megabytes_done <= 0) {
        return std::nullopt;
    }
    // With 1000 done at 10 s, 500 left and the clock at 12 s, this is 10 / 1000 * 500 - 2 = 3 s.
    // The pace changes only when a result arrives; between results the time just counts down, and
    // a run slower than the pace stops at 0.
    const double left
        = seconds_at_last_result / megabytes_done * megabytes_left - (seconds_now - seconds_at_last_result);
    return left > 0 ? left : 0;
}

std::string duration_text(double seconds)
{
    // Capped far beyond any run, so that the conversion stays defined.
    const auto whole = seconds > 0 ? static_cast<std::uint64_t>(std::llround(std::min(seconds, 1e9))) : 0;
    // Two units at most: hours and minutes, or minutes and seconds.
    std::uint64_t large = whole / 60;
    std::uint64_t small = whole % 60;
    const char* large_unit = " min";
    const char* small_unit = " s";
    if (whole >= 3600) {
        // Rounded to whole minutes before the split, so that 7199 s gives 120 minutes and "2 h",
        // not "1 h 60 min".
        const std::uint64_t minutes = (whole + 30) / 60;
        large = minutes / 60;
        small = minutes % 60;
        large_unit = " h";
        small_unit = " min";
    }
    std::string text;
    if (large != 0) {
        text += std::to_string(large);
        text += large_unit;
    }
    // A zero small unit is dropped beside a large one, 120 s being "2 min", but kept alone, so
    // that 0 reads "0 s" and the text is never empty.
    if (small != 0 || large == 0) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(small);
        text += small_unit;
    }
    return text;
}

std::string progress_text(const ProgressPoint& point, const std::vector<TimedRun>& plan)
{
    std::string text = point.where.empty() ? "run " : point.where + ", run ";
    append_number(text, point.run);
    text += " of ";
    append_number(text, point.runs);
    // The runs completed are also the index of the one under way. Once all are done there is none
    // to name, and this part is left out.
    if (point.results_done < plan.size()) {
        text += ": " + plan[point.results_done].what + " (";
        append_number(text, point.results_done + 1);
        text += " of ";
        append_number(text, plan.size());
        text += ")";
    }
    if (point.seconds_left) {
        text
            += *point.seconds_left < 1 ? ", under 1 s left" : ", about " + duration_text(*point.seconds_left) + " left";
    }
    return text;
}
