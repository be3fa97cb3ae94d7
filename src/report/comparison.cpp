// Building the comparison from the parsed runs: every figure the views show
// is computed here once. It reads no file and prints nothing.
#include "report/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/text.h"

namespace {

// Empty for a run with no pass size as well as for one with several. A result line does not say
// which pass it came from, so clock units are worked out only where a single size covers the whole
// run.
std::optional<std::int64_t> single_pass_size(const SavedRun& run)
{
    return run.gigabytes_per_pass.size() == 1 ? std::optional(run.gigabytes_per_pass.front()) : std::nullopt;
}

std::string gigabytes_text(const SavedRun& run)
{
    // The unit is written once, after the last value: sizes 4 and 8 give "4, 8Gb per pass". A run
    // without a size gives an empty text, which callers test before adding parentheses.
    std::string text;
    for (const std::int64_t value : run.gigabytes_per_pass) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text.empty() ? "" : text + "Gb per pass";
}

// The inputs by label; their pass size once when they share it, else each its own.
std::string series_name(const std::vector<SavedRun>& runs, const Series& series)
{
    // Whole lists are compared with the first run's, so runs that all lack a pass size count as
    // sharing one, and no parentheses are then written.
    const bool shared = std::all_of(series.runs.begin(), series.runs.end(), [&](std::size_t run) {
        return runs[run].gigabytes_per_pass == runs[series.runs.front()].gigabytes_per_pass;
    });
    std::string text;
    for (const std::size_t run : series.runs) {
        text += (text.empty() ? "" : ", ") + input_label(runs[run].name);
        const std::string gigabytes = gigabytes_text(runs[run]);
        if (!shared && !gigabytes.empty()) {
            text += " (" + gigabytes + ")";
        }
    }
    // A series must hold at least one run, because front() is read here whatever the loop above
    // did.
    const std::string gigabytes = gigabytes_text(runs[series.runs.front()]);
    return shared && !gigabytes.empty() ? text + " (" + gigabytes + ")" : text;
}

// Gathers what one input says about one row. A row the input lacks comes back with present false
// rather than being dropped, so the caller can keep one entry per row. The clock reading needs
// both a single pass size and a known count of megabytes moved. Without either, the rate stands
// with no clock and no bounds.
InputRate input_rate(const SavedRun& run, const RowKey& key)
{
    InputRate rate;
    const auto found = run.rates_mb_per_s.find(key);
    if (found == run.rates_mb_per_s.end()) {
        return rate;
    }
    rate.present = true;
    rate.rate_mb_per_s = found->second;
    const auto text = run.rate_texts.find(key);
    // The clock units are read from the printed text, so the saved wording is preferred and the
    // number is formatted again only when no text was kept.
    rate.text = text != run.rate_texts.end() ? text->second : rate_text(found->second);
    const std::optional<std::int64_t> gigabytes = single_pass_size(run);
    const std::optional<std::uint32_t> megabytes
        = gigabytes ? megabytes_moved(key, *gigabytes) : std::optional<std::uint32_t>();
    if (megabytes) {
        rate.clock = read_clock_units(*megabytes, rate.text);
    }
    if (rate.clock) {
        rate.bounds = rate.clock->bounds;
    }
    return rate;
}

// The average's bounds come from its own four kernels' lines.
void bound_averages(const std::vector<RowKey>& rows, std::vector<InputRate>& rates)
{
    // The rates must run parallel to the rows, and the kernels' own bounds must already be filled
    // in, since they are looked up here by row index.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].operation != Operation::average || !rates[row].present) {
            continue;
        }
        std::vector<std::optional<RateBounds>> kernels;
        for (const Operation kernel : {Operation::copy, Operation::scale, Operation::add, Operation::triad}) {
            const RowKey key{rows[row].benchmark, kernel, 0};
            const auto found = std::find(rows.begin(), rows.end(), key);
            if (found != rows.end()) {
                // The rows are the union over all inputs, so a kernel found here may still be
                // absent from this input. Its empty bounds are then passed on as they are.
                kernels.push_back(rates[static_cast<std::size_t>(found - rows.begin())].bounds);
            }
        }
        rates[row].bounds = average_bounds(kernels);
    }
}

// A sweep repeats its block (g × 1048576) ÷ block-size times, in whole
// repetitions: none at all for a block larger than g gigabytes.
bool has_no_repetition(const RowKey& key, std::optional<std::int64_t> gigabytes_per_pass)
{
    // With 4 Gb per pass the limit is 4194304 Kb: a block of that size runs once, and one of
    // 8388608 Kb not at all. The parser reads at most 11 digits of gigabytes, so the 64-bit
    // product cannot overflow.
    return is_sweep(key.benchmark) && gigabytes_per_pass && *gigabytes_per_pass > 0
        && key.block_kb > *gigabytes_per_pass * 1048576;
}

// Sorts an input's lines into those never repeated and those timed too briefly, and keeps the
// worst figures of the latter. It reads uncertainty_percent, so build_comparison must have filled
// that in first.
CoarseLines coarse_lines(const std::vector<RowKey>& rows, const std::vector<InputRate>& rates,
                         std::optional<std::int64_t> gigabytes_per_pass)
{
    CoarseLines coarse;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const InputRate& rate = rates[row];
        if (rate.present && has_no_repetition(rows[row], gigabytes_per_pass)) {
            ++coarse.unrepeated_count;
            // Zero means that no such block has been met yet. The minimum is needed because the
            // rows pass through several sweeps, each starting again from small blocks.
            coarse.first_unrepeated_block_kb = coarse.first_unrepeated_block_kb == 0
                ? rows[row].block_kb
                : std::min(coarse.first_unrepeated_block_kb, rows[row].block_kb);
            continue;
        }
        // Lines without a clock reading cannot be judged and are left out. A run of exactly
        // coarse_units is already long enough.
        if (!rate.clock || rate.clock->elapsed_units >= coarse_units) {
            continue;
        }
        ++coarse.count;
        if (rate.clock->elapsed_units == 0) {
            // Such a line is in both counts, but with no elapsed time there is nothing to scale a
            // longer pass from.
            ++coarse.inf_count;
            continue;
        }
        if (rate.uncertainty_percent) {
            coarse.worst_percent = std::max(coarse.worst_percent.value_or(0), *rate.uncertainty_percent);
        }
        // Inputs get a clock reading only when they have one pass size, so the fallback to 0 is
        // not reached for lines built by input_rate. The largest need is kept, so that one setting
        // serves all the coarse lines.
        const std::optional<std::int64_t> needed
            = gigabytes_for_fine_units(gigabytes_per_pass.value_or(0), rate.clock->elapsed_units);
        if (needed) {
            coarse.gigabytes_per_pass_needed = std::max(coarse.gigabytes_per_pass_needed.value_or(0), *needed);
        }
    }
    return coarse;
}

// Gives a warning only when the input has kernel rows and its machine's cache size and array size
// are both known. The input's rates and machine must therefore be set before the call.
std::optional<KernelCacheWarning> kernel_warning(const std::vector<RowKey>& rows, const InputView& input)
{
    const bool kernels = std::any_of(rows.begin(), rows.end(), [&](const RowKey& key) {
        // The row index is found from the element's address, which works only because the key is
        // taken by reference from the vector itself. A copy would give a meaningless index.
        const std::size_t row = static_cast<std::size_t>(&key - rows.data());
        return !is_sweep(key.benchmark) && input.rates[row].present;
    });
    if (!kernels || !input.machine) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> cache_kb = last_level_cache_kb(*input.machine);
    // The saved output does not tell -m; the recorded command line does.
    const std::optional<std::int64_t> megabytes_per_array = command_megabytes_per_array(input.machine->command);
    // Three arrays, in Kb, must reach four times the cache. For a cache of 32768 Kb that is 131072
    // Kb: arrays of 42 Mb give 129024 and warn, while 43 Mb give 132096 and do not. The negative
    // check comes before the cast, which would turn a negative size into a huge one.
    if (!cache_kb || !megabytes_per_array || *megabytes_per_array < 0
        || static_cast<std::uint64_t>(*megabytes_per_array) * 3 * 1024 >= 4 * *cache_kb) {
        return std::nullopt;
    }
    return KernelCacheWarning{*megabytes_per_array, *cache_kb, megabytes_per_array_beyond(*cache_kb)};
}

// Combines the series' runs for one row. The inputs must be in the same order as the runs, because
// a series names both by the same index.
SeriesRate series_rate(const std::vector<SavedRun>& runs, const std::vector<InputView>& inputs, const Series& series,
                       const RowKey& key, std::size_t row)
{
    SeriesRate rate;
    rate.summary = summarize(runs, series, key);
    rate.spread_percent = spread_percent(rate.summary);
    std::size_t bounded = 0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The band starts inside out, so the first finite line replaces both ends.
    RateBounds together{inf, -inf};
    for (const std::size_t run : series.runs) {
        const InputRate& line = inputs[run].rates[row];
        if (!line.present || !std::isfinite(line.rate_mb_per_s)) {
            continue;
        }
        if (line.uncertainty_percent) {
            rate.clock_percent = std::max(rate.clock_percent.value_or(0), *line.uncertainty_percent);
        }
        bounded += line.bounds ? 1 : 0;
        // A line without bounds joins as a band of no width: 100 to 120 from one run and a bare
        // 130 from another give 100 to 130.
        const RateBounds bounds = line.bounds.value_or(RateBounds{line.rate_mb_per_s, line.rate_mb_per_s});
        together.low_mb_per_s = std::min(together.low_mb_per_s, bounds.low_mb_per_s);
        together.high_mb_per_s = std::max(together.high_mb_per_s, bounds.high_mb_per_s);
    }
    // One run without bounds is the rate alone; repeats are at least their spread.
    if (bounded != 0 || rate.summary.finite_count > 1) {
        rate.bounds = together;
    }
    return rate;
}

// Builds the points of each sweep from the medians, then the plateaus from the points and the
// step-down blocks from the plateaus. The points keep the order of the rows, so the rows must
// already be in increasing block size.
std::vector<SweepSteps> sweep_steps(const std::vector<RowKey>& rows, const std::vector<SeriesRate>& rates,
                                    double tolerance_percent)
{
    std::vector<SweepSteps> sweeps;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            SweepSteps sweep{benchmark, operation, {}, {}, {}};
            for (std::size_t row = 0; row < rows.size(); ++row) {
                if (rows[row].benchmark == benchmark && rows[row].operation == operation
                    && rates[row].summary.present_count != 0) {
                    sweep.points.push_back({rows[row].block_kb, rates[row].summary.median_mb_per_s, rates[row].bounds});
                }
            }
            // A sweep that no run of the series has is left out altogether, so views need not test
            // for empty ones.
            if (sweep.points.empty()) {
                continue;
            }
            sweep.plateaus = find_plateaus(sweep.points, tolerance_percent);
            sweep.step_down_blocks = step_down_blocks(sweep.plateaus);
            sweeps.push_back(sweep);
        }
    }
    return sweeps;
}

} // namespace

std::string series_tag(std::size_t index)
{
    return concat({"[", std::to_string(index + 1), "]"});
}

Comparison build_comparison(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                            const std::vector<std::optional<MachineFacts>>& machines, bool repeats,
                            double tolerance_percent)
{
    Comparison comparison;
    // The rows come first because every later vector of rates is indexed by them.
    comparison.rows = union_rows(runs);
    comparison.repeats = repeats;
    comparison.tolerance_percent = tolerance_percent;
    for (std::size_t run = 0; run < runs.size(); ++run) {
        InputView input;
        input.name = runs[run].name;
        input.label = input_label(runs[run].name);
        input.gigabytes_per_pass = single_pass_size(runs[run]);
        for (const RowKey& key : comparison.rows) {
            input.rates.push_back(input_rate(runs[run], key));
        }
        // The order matters: averages take their bounds from the finished kernel lines, the
        // percentages below then cover averages too, and coarse_lines reads those percentages.
        bound_averages(comparison.rows, input.rates);
        for (InputRate& rate : input.rates) {
            if (rate.bounds) {
                rate.uncertainty_percent = uncertainty_percent(rate.rate_mb_per_s, *rate.bounds);
            }
        }
        input.interrupted_at = runs[run].interrupted_at;
        // A list of machines shorter than the runs leaves the remaining inputs without one.
        input.machine = run < machines.size() ? machines[run] : std::nullopt;
        input.coarse = coarse_lines(comparison.rows, input.rates, input.gigabytes_per_pass);
        input.kernel_warning = kernel_warning(comparison.rows, input);
        comparison.inputs.push_back(std::move(input));
    }
    // Series are built only after every input is complete, since a series may draw on any of them
    // by index.
    for (std::size_t index = 0; index < series.size(); ++index) {
        SeriesView view{series[index], series_tag(index), series_name(runs, series[index]), {}, {}};
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            view.rates.push_back(series_rate(runs, comparison.inputs, series[index], comparison.rows[row], row));
        }
        view.sweeps = sweep_steps(comparison.rows, view.rates, tolerance_percent);
        comparison.series.push_back(std::move(view));
    }
    return comparison;
}

std::vector<std::size_t> row_indices(const Comparison& comparison, bool sweep, Benchmark benchmark, Operation operation)
{
    std::vector<std::size_t> indices;
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const RowKey& key = comparison.rows[row];
        // For kernels the benchmark and operation arguments are ignored, and rows of both kernel
        // benchmarks are returned, averages included.
        if (sweep ? key.benchmark == benchmark && key.operation == operation : !is_sweep(key.benchmark)) {
            indices.push_back(row);
        }
    }
    return indices;
}
