// Building the comparison from the parsed runs: every figure the views show
// is computed here once. It reads no file and prints nothing.
#include "report/model/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "format/geometry.h"
#include "report/read/text.h"

namespace {

// A run whose lines give no pass size, or more than one, yields nullopt, so a mixed run never
// passes for one of a single size.
std::optional<std::int64_t> single_pass_size(const SavedRun& run)
{
    return run.gigabytes_per_pass.size() == 1 ? std::optional(run.gigabytes_per_pass.front()) : std::nullopt;
}

// Sizes 4 and 8 read "4, 8Gb per pass". A run without sizes gives empty text, which series_name
// tests so as not to print empty parentheses.
std::string gigabytes_text(const SavedRun& run)
{
    std::string text;
    for (const std::int64_t value : run.gigabytes_per_pass) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text.empty() ? "" : text + "Gb per pass";
}

// The inputs by label; their pass size once when they share it, else each its own.
std::string series_name(const std::vector<SavedRun>& runs, const Series& series)
{
    // Whole size lists are compared with the first run's, so runs of {4, 8} and {4} do not share
    // one and each label carries its own.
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
    // front() needs a series of at least one run; an empty series must not reach this function.
    const std::string gigabytes = gigabytes_text(runs[series.runs.front()]);
    return shared && !gigabytes.empty() ? text + " (" + gigabytes + ")" : text;
}

// Joins what the run holds under one key: rate, printed text, pass size and, from these, the clock
// reading and its bounds. A row the run lacks returns before present is set, and the later steps
// test present before they use the rate.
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
    // The text as printed is preferred because read_clock_units works from this text below; a rate
    // formatted anew stands in only when the run kept none.
    rate.text = text != run.rate_texts.end() ? text->second : rate_text(found->second);
    const auto pass = run.line_gigabytes_per_pass.find(key);
    if (pass != run.line_gigabytes_per_pass.end()) {
        rate.gigabytes_per_pass = pass->second;
    }
    // The megabytes moved follow from this line's own pass size. Where that is unknown there is no
    // clock reading, hence no bounds, and the line later counts as its rate alone.
    const std::optional<std::uint32_t> megabytes
        = rate.gigabytes_per_pass ? megabytes_moved(key, *rate.gigabytes_per_pass) : std::optional<std::uint32_t>();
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
    // rows and rates run in step: rates[row] belongs to rows[row]. Both the present test and the
    // lookup of the kernels' bounds below depend on it.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].operation != Operation::average || !rates[row].present) {
            continue;
        }
        std::vector<std::optional<RateBounds>> kernels;
        for (const Operation kernel : {Operation::copy, Operation::scale, Operation::add, Operation::triad}) {
            // Kernel rows are looked up with block size 0. A kernel without a row adds nothing to
            // the list, while one with a row but no bounds adds an empty optional, so
            // average_bounds can see that a bound is lacking.
            const RowKey key{rows[row].benchmark, kernel, 0};
            const auto found = std::find(rows.begin(), rows.end(), key);
            if (found != rows.end()) {
                kernels.push_back(rates[static_cast<std::size_t>(found - rows.begin())].bounds);
            }
        }
        // This replaces whatever input_rate left in the average's bounds, even with none.
        rates[row].bounds = average_bounds(kernels);
    }
}

// A sweep repeats its block in whole walks: none at all for a block larger
// than g gigabytes.
bool has_no_repetition(const RowKey& key, std::optional<std::int64_t> gigabytes_per_pass)
{
    // An unknown or non-positive pass size answers false: such a line cannot be said to lack
    // repetition, and goes on to the clock test in coarse_lines.
    return is_sweep(key.benchmark) && gigabytes_per_pass && *gigabytes_per_pass > 0
        && !sweep_repeats_block(*gigabytes_per_pass, key.block_kb);
}

// Sorts an input's lines into those with no repetition and those timed for too few clock units,
// then gathers the pass size that would time the latter finely. A line of the first sort leaves
// the loop early and so is not counted in the second. It reads uncertainty_percent, which must be
// filled in before the call.
CoarseLines coarse_lines(const std::vector<RowKey>& rows, const std::vector<InputRate>& rates)
{
    CoarseLines coarse;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const InputRate& rate = rates[row];
        if (rate.present && has_no_repetition(rows[row], rate.gigabytes_per_pass)) {
            // The pass size kept is that of the first such line in row order, whereas the block
            // size below is the smallest over them all.
            if (coarse.unrepeated_count == 0) {
                coarse.unrepeated_gigabytes_per_pass = rate.gigabytes_per_pass.value_or(0);
            }
            ++coarse.unrepeated_count;
            // 0 means that no block has been noted yet; taking the minimum with it at once would
            // hold the result at 0.
            coarse.first_unrepeated_block_kb = coarse.first_unrepeated_block_kb == 0
                ? rows[row].block_kb
                : std::min(coarse.first_unrepeated_block_kb, rows[row].block_kb);
            continue;
        }
        // A line without a clock reading is passed over, as is one that lasted coarse_units or
        // longer.
        if (!rate.clock || rate.clock->elapsed_units >= coarse_units) {
            continue;
        }
        ++coarse.count;
        // A line of zero units counts as coarse but stops here: there is no elapsed time from
        // which to scale a pass size.
        if (rate.clock->elapsed_units == 0) {
            ++coarse.inf_count;
            continue;
        }
        coarse.one_unit_count += rate.clock->elapsed_units == 1 ? 1 : 0;
        if (rate.uncertainty_percent) {
            coarse.worst_percent = std::max(coarse.worst_percent.value_or(0), *rate.uncertainty_percent);
        }
        const std::int64_t gigabytes = rate.gigabytes_per_pass.value_or(0);
        const std::optional<std::int64_t> needed = gigabytes_for_fine_units(
            gigabytes, rate.clock->elapsed_units,
            is_sweep(rows[row].benchmark) ? sweep_rate_margin_percent : kernel_rate_margin_percent);
        if (!needed) {
            continue;
        }
        // Advice is kept once per pass size with the greatest need among its lines: if two lines
        // run at 4 need 8 and 12, one entry remains, 4 to 12.
        const auto same_pass = [&](const PassSizeAdvice& advice) { return advice.gigabytes_per_pass == gigabytes; };
        auto advice = std::find_if(coarse.advice.begin(), coarse.advice.end(), same_pass);
        if (advice == coarse.advice.end()) {
            // insert may move the vector's storage, so the iterator is taken anew from its result
            // before the entry is updated.
            advice = coarse.advice.insert(coarse.advice.end(), PassSizeAdvice{gigabytes, *needed});
        }
        advice->gigabytes_per_pass_needed = std::max(advice->gigabytes_per_pass_needed, *needed);
    }
    // A line of one unit may have lasted next to nothing: no -g follows.
    if (coarse.one_unit_count != 0) {
        coarse.advice.clear();
    }
    return coarse;
}

// Warns when the arrays recorded on the command line do not outgrow the last level cache. It needs
// a kernel line that ran, a known machine, a known cache size and a readable array size, and
// returns nullopt if one is lacking. The input's rates and machine must be set before the call.
std::optional<KernelCacheWarning> kernel_warning(const std::vector<RowKey>& rows, const ComparedInput& input)
{
    const bool kernels = std::any_of(rows.begin(), rows.end(), [&](const RowKey& key) {
        // The row number comes from the element's address, which works only while key is a
        // reference into rows; taking the key by value would break it.
        const std::size_t row = static_cast<std::size_t>(&key - rows.data());
        return !is_sweep(key.benchmark) && input.rates[row].present;
    });
    if (!kernels || !input.machine) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> cache_kb = last_level_cache_kb(*input.machine);
    // The saved output does not tell -m; the recorded command line does.
    const std::optional<std::int64_t> megabytes_per_array = command_megabytes_per_array(input.machine->command);
    // The sign is tested before the cast, since -1 cast to an unsigned 64-bit number would become
    // a huge array size.
    if (!cache_kb || !megabytes_per_array || *megabytes_per_array < 0
        || flow_arrays_outgrow(static_cast<std::uint64_t>(*megabytes_per_array), *cache_kb)) {
        return std::nullopt;
    }
    return KernelCacheWarning{*megabytes_per_array, *cache_kb, megabytes_per_array_beyond(*cache_kb)};
}

// Matches on the run's index among all inputs, not on its position in the series; an OutlierRun
// carries both.
bool is_outlier(const std::vector<OutlierRun>& outliers, std::size_t run)
{
    return std::any_of(outliers.begin(), outliers.end(), [&](const OutlierRun& outlier) { return outlier.run == run; });
}

// Merges one row over a series' runs into a summary and two bands. The band of all runs, outliers
// included, is what judge compares; the band without outliers goes to the sweeps' points, so that
// one slow run does not blur a step.
SeriesRate series_rate(const std::vector<SavedRun>& runs, const std::vector<ComparedInput>& inputs,
                       const Series& series, const std::vector<OutlierRun>& outliers, const RowKey& key,
                       std::size_t row)
{
    SeriesRate rate;
    rate.summary = summarize(runs, series, key);
    rate.spread_percent = spread_percent(rate.summary);
    std::size_t bounded = 0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Reversed infinities let the first finite line set both ends. A band still reversed after the
    // loop has met no line, which is how kept is tested below.
    RateBounds together{inf, -inf};
    RateBounds kept{inf, -inf};
    for (const std::size_t run : series.runs) {
        const InputRate& line = inputs[run].rates[row];
        // An Inf rate would stretch the band without end, so only finite lines take part in the
        // bands and the clock percentage.
        if (!line.present || !std::isfinite(line.rate_mb_per_s)) {
            continue;
        }
        if (line.uncertainty_percent) {
            rate.clock_percent = std::max(rate.clock_percent.value_or(0), *line.uncertainty_percent);
        }
        bounded += line.bounds ? 1 : 0;
        // A line without bounds takes part as a band of no width, at its rate.
        const RateBounds bounds = line.bounds.value_or(RateBounds{line.rate_mb_per_s, line.rate_mb_per_s});
        together.low_mb_per_s = std::min(together.low_mb_per_s, bounds.low_mb_per_s);
        together.high_mb_per_s = std::max(together.high_mb_per_s, bounds.high_mb_per_s);
        if (!is_outlier(outliers, run)) {
            kept.low_mb_per_s = std::min(kept.low_mb_per_s, bounds.low_mb_per_s);
            kept.high_mb_per_s = std::max(kept.high_mb_per_s, bounds.high_mb_per_s);
        }
    }
    // One run without bounds is the rate alone; repeats are at least their spread.
    if (bounded != 0 || rate.summary.finite_count > 1) {
        // Two runs of 100 and 110 without bounds give the band 100 to 110; a single such run
        // leaves bounds empty, and band_of then falls back to the median.
        rate.bounds = together;
        // When the only finite lines are an outlier's, kept is still reversed and the band of all
        // runs serves instead.
        rate.step_bounds = kept.low_mb_per_s <= kept.high_mb_per_s ? kept : together;
    }
    return rate;
}

// Describes the fall after a plateau and names the cache it may belong to. The percentage is
// relative to the upper plateau: a fall from 200 to 150 is 25. Without machine facts the step is
// returned with no cache.
StepDown step_down(const Plateau& plateau, const std::optional<MachineFacts>& machine)
{
    StepDown step{plateau.step_after_kb,
                  plateau.step_to_kb,
                  plateau.first_block_kb,
                  plateau.last_block_kb,
                  plateau.median_mb_per_s,
                  plateau.below_first_block_kb,
                  plateau.below_last_block_kb,
                  plateau.below_median_mb_per_s,
                  plateau.step_to_mb_per_s,
                  (plateau.median_mb_per_s - plateau.below_median_mb_per_s) / plateau.median_mb_per_s * 100,
                  {},
                  false};
    if (!machine) {
        return step;
    }
    for (const LevelSpan& span : level_spans(*machine)) {
        // Each sized level replaces the last until one is at least as large as the plateau's last
        // block. With caches of 32, 1024 and 32768 KB and a step after 512, 32 gives way to 1024,
        // which then stays. If all are smaller, the last sized one remains. This relies on
        // level_spans listing small levels first.
        if (span.size_kb && (!step.cache || *step.cache->size_kb < step.after_block_kb)) {
            step.cache = span;
        }
    }
    // A 1024 KB cache lies in a step from 512 to 2048 KB but not in one from 512 to 768; both ends
    // count as inside.
    step.cache_ends_in_span
        = step.cache && *step.cache->size_kb >= step.after_block_kb && *step.cache->size_kb <= step.to_block_kb;
    return step;
}

// Builds one entry for each sweep and operation that has lines, in a fixed order. The rates must
// be complete with their step_bounds, because the plateaus are found from those.
std::vector<SweepSteps> sweep_steps(const std::vector<RowKey>& rows, const std::vector<SeriesRate>& rates,
                                    double tolerance_percent, const std::optional<MachineFacts>& machine)
{
    std::vector<SweepSteps> sweeps;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            SweepSteps sweep{benchmark, operation, {}, {}, {}, {}};
            for (std::size_t row = 0; row < rows.size(); ++row) {
                // A row counts when a run has the line at all, even as Inf or NaN; level_summaries
                // relies on such points to tell that a level was reached.
                if (rows[row].benchmark == benchmark && rows[row].operation == operation
                    && rates[row].summary.present_count != 0) {
                    sweep.points.push_back(
                        {rows[row].block_kb, rates[row].summary.median_mb_per_s, rates[row].step_bounds});
                }
            }
            if (sweep.points.empty()) {
                continue;
            }
            sweep.plateaus = find_plateaus(sweep.points, tolerance_percent);
            sweep.step_down_blocks = step_down_blocks(sweep.plateaus);
            for (const Plateau& plateau : sweep.plateaus) {
                if (plateau.steps_down_after) {
                    sweep.steps.push_back(step_down(plateau, machine));
                }
            }
            sweeps.push_back(sweep);
        }
    }
    return sweeps;
}

// One run's own rates of a sweep, without bounds.
std::vector<SweepPoint> run_points(const SavedRun& run, const SweepSteps& sweep)
{
    std::vector<SweepPoint> points;
    for (const SweepPoint& point : sweep.points) {
        // A block size this run lacks is left out rather than entered as zero, which would pull
        // the run's rate at a level down.
        const auto found = run.rates_mb_per_s.find({sweep.benchmark, sweep.operation, point.block_kb});
        if (found != run.rates_mb_per_s.end()) {
            points.push_back({point.block_kb, found->second, std::nullopt});
        }
    }
    return points;
}

// A run's finite rate at a block size makes the series' median there
// finite, so each run's rate at the level is over the series' block sizes.
SweepAtLevel sweep_at_level(const std::vector<SavedRun>& runs, const Series& series, const SweepSteps& sweep,
                            const LevelSpan& span)
{
    // The series' rate comes from the medians over its runs, already in the sweep's points; the
    // runs' own rates are worked out below only to tell how far they spread.
    CountedRate counted = rate_at_level(sweep.points, span);
    SweepAtLevel rate{sweep.benchmark, sweep.operation, std::move(counted.blocks_kb), counted.rate, {}};
    if (!rate.rate) {
        return rate;
    }
    std::vector<double> run_rates;
    for (const std::size_t run : series.runs) {
        if (const std::optional<BandedRate> run_rate = rate_at_level(run_points(runs[run], sweep), span).rate) {
            run_rates.push_back(run_rate->rate_mb_per_s);
        }
    }
    if (run_rates.size() > 1) {
        // Runs of 90, 100 and 110 give (110 - 90) / 100 * 100, a spread of 20 percent. A single
        // run leaves the spread empty instead of claiming 0.
        const auto [lowest, highest] = std::minmax_element(run_rates.begin(), run_rates.end());
        rate.spread_percent = (*highest - *lowest) / median_of(run_rates) * 100;
    }
    return rate;
}

// Rates each level of the machine for each sweep. It takes the machine and the sweeps from
// compared, so both must be set first; if either is lacking the result is empty.
std::vector<LevelSummary> level_summaries(const std::vector<SavedRun>& runs, const ComparedSeries& compared)
{
    std::vector<LevelSummary> levels;
    if (!compared.machine || compared.sweeps.empty()) {
        return levels;
    }
    for (const LevelSpan& span : level_spans(*compared.machine)) {
        LevelSummary level{span, {}, {}, {}};
        for (const SweepSteps& sweep : compared.sweeps) {
            level.sweeps.push_back(sweep_at_level(runs, compared.series, sweep, span));
            // This refers into level.sweeps and holds only until the next push_back there, which
            // may move the elements.
            const std::vector<std::uint32_t>& blocks = level.sweeps.back().blocks_kb;
            level.blocks_kb.insert(level.blocks_kb.end(), blocks.begin(), blocks.end());
        }
        // Sweeps often share block sizes. Sorting comes first because std::unique drops only
        // neighbouring duplicates.
        std::sort(level.blocks_kb.begin(), level.blocks_kb.end());
        level.blocks_kb.erase(std::unique(level.blocks_kb.begin(), level.blocks_kb.end()), level.blocks_kb.end());
        // A level whose block sizes ran but gave Inf or NaN was reached all the same.
        const bool reached = std::any_of(compared.sweeps.begin(), compared.sweeps.end(), [&](const SweepSteps& sweep) {
            return std::any_of(sweep.points.begin(), sweep.points.end(),
                               [&](const SweepPoint& point) { return counts_for(span, point.block_kb); });
        });
        const std::optional<std::uint64_t> smallest = smallest_counted_block_kb(span);
        // An array size is suggested only for a level that no sweep's block reached, and only if
        // the level has a smallest block size to aim at.
        if (!reached && smallest) {
            level.megabytes_per_array_needed = megabytes_per_array_reaching(*smallest);
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

// A rate's band: its bounds, or the rate alone where no bounds are known.
RateBounds band_of(const SeriesRate& rate)
{
    return rate.bounds.value_or(RateBounds{rate.summary.median_mb_per_s, rate.summary.median_mb_per_s});
}

// A band with its low end lowered and its high end raised by `percent`.
RateBounds widened(const RateBounds& band, double percent)
{
    // The band 100 to 200 widened by 10 percent becomes 90 to 220.
    return {band.low_mb_per_s * (1 - percent / 100), band.high_mb_per_s * (1 + percent / 100)};
}

// The ratio of `rate` to `first` and whether it lies beyond both bands, each
// widened by `widen_percent` for the drift between sittings (drift.h).
void judge(const SeriesRate& first, SeriesRate& rate, bool disturbed, double widen_percent)
{
    // Returns with the ratio and verdict untouched when there is nothing to divide. Writing the
    // test as a negated "above 0" also turns away a NaN median.
    if (first.summary.finite_count == 0 || rate.summary.finite_count == 0 || !(first.summary.median_mb_per_s > 0)) {
        return;
    }
    rate.ratio_to_first = rate.summary.median_mb_per_s / first.summary.median_mb_per_s;
    const RateBounds one = widened(band_of(first), widen_percent);
    const RateBounds other = widened(band_of(rate), widen_percent);
    // Bands that merely touch count as overlapping. With 100 to 104 against 106 to 110 the other
    // is faster; widened by 2 percent they become 98 to 106.08 and 103.88 to 112.2, which overlap,
    // so the verdict is within noise.
    if (other.low_mb_per_s <= one.high_mb_per_s && one.low_mb_per_s <= other.high_mb_per_s) {
        rate.verdict = Verdict::within_noise;
    } else {
        rate.verdict = other.low_mb_per_s > one.high_mb_per_s ? Verdict::faster : Verdict::slower;
        // Only a difference is marked as disturbed; a verdict within noise claims none.
        rate.verdict_disturbed = disturbed;
    }
}

// A line's band: its bounds, or the rate alone.
RateBounds line_band(const InputRate& line)
{
    return line.bounds.value_or(RateBounds{line.rate_mb_per_s, line.rate_mb_per_s});
}

// How `run` stands against the other runs of its group, row by row.
OutlierRun outlier_candidate(const std::vector<RowKey>& rows, const std::vector<ComparedInput>& inputs,
                             const Series& series, std::size_t position)
{
    // position counts within the series, run within all inputs. The rates are reached through run.
    const std::size_t run = series.runs[position];
    OutlierRun candidate{run, position, 0, 0, 0, 0, std::nullopt, 0};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const InputRate& line = inputs[run].rates[row];
        if (!line.present || !std::isfinite(line.rate_mb_per_s)) {
            continue;
        }
        std::vector<double> others_mb_per_s;
        double others_low_mb_per_s = std::numeric_limits<double>::infinity();
        for (const std::size_t other : series.runs) {
            const InputRate& theirs = inputs[other].rates[row];
            if (other != run && theirs.present && std::isfinite(theirs.rate_mb_per_s)) {
                others_mb_per_s.push_back(theirs.rate_mb_per_s);
                others_low_mb_per_s = std::min(others_low_mb_per_s, line_band(theirs).low_mb_per_s);
            }
        }
        // A row is shared only if every other run has a finite rate there: in a group of four,
        // three others. Otherwise it counts neither for nor against the run.
        if (others_mb_per_s.size() + 1 != series.runs.size()) {
            continue;
        }
        ++candidate.shared_rows;
        // The run's whole band must lie under the lowest end of all the others. A run at 78 to 82
        // is below others whose low ends are 95 and 97; one at 90 to 96 is not.
        if (!(line_band(line).high_mb_per_s < others_low_mb_per_s)) {
            continue;
        }
        const double others_median = median_of(others_mb_per_s);
        const double below_percent = (others_median - line.rate_mb_per_s) / others_median * 100;
        // The first row below sets the minimum outright, since the initial 0 would otherwise win.
        // The test reads below_rows, so the increment has to come after it.
        candidate.least_below_percent
            = candidate.below_rows == 0 ? below_percent : std::min(candidate.least_below_percent, below_percent);
        candidate.most_below_percent = std::max(candidate.most_below_percent, below_percent);
        ++candidate.below_rows;
        if (is_sweep(rows[row].benchmark)) {
            // Only sweep rows have a block size to report. An empty first_block_kb therefore means
            // that the run fell below on kernel lines alone, or nowhere.
            candidate.first_block_kb
                = std::min(candidate.first_block_kb.value_or(rows[row].block_kb), rows[row].block_kb);
            candidate.last_block_kb = std::max(candidate.last_block_kb, rows[row].block_kb);
        }
    }
    return candidate;
}

// The runs of a group of three or more below the others' band at more than
// half the lines they share, as long as two runs are left.
std::vector<OutlierRun> outlier_runs(const std::vector<RowKey>& rows, const std::vector<ComparedInput>& inputs,
                                     const Series& series)
{
    std::vector<OutlierRun> outliers;
    if (series.runs.size() < outlier_group_runs) {
        return outliers;
    }
    for (std::size_t position = 0; position < series.runs.size(); ++position) {
        const OutlierRun candidate = outlier_candidate(rows, inputs, series, position);
        // Doubling avoids the rounding of an integer division: 5 rows of 10 are not more than
        // half, 6 are. A run that shares no row is never an outlier.
        if (candidate.shared_rows != 0 && candidate.below_rows * 2 > candidate.shared_rows) {
            outliers.push_back(candidate);
        }
    }
    return outliers.size() + 2 <= series.runs.size() ? outliers : std::vector<OutlierRun>{};
}

// One row's alternated pairs: each pair's log ratio, the other side's run
// over the first's, and the variance the clock's rounding adds to one:
// a line timed for n units was timed for n +/- 1, so its log rate is off by
// up to about log(high / low) / 2 either way, spread evenly, whose variance
// is a twelfth of that width squared.
struct PairRow {
    // Logarithms make gains and losses symmetric: 110 over 100 gives about 0.095 and 100 over 110
    // about -0.095, so the two cancel in a mean.
    std::vector<double> logs;
    double rounding_variance = 0; // a pair's, on average over the row's pairs
};

// Bounds of 95 and 105 have a log width of about 0.1, hence a variance of about 0.00083. A rate
// without bounds adds 0, as no rounding is known for it.
double rounding_variance(const InputRate& rate)
{
    if (!rate.bounds) {
        return 0;
    }
    const double width = std::log(rate.bounds->high_mb_per_s / rate.bounds->low_mb_per_s);
    return width * width / 12;
}

// Every row's pairs where both rates are finite and above zero; no pairs
// for a row without two such.
std::vector<PairRow> pair_rows(const std::vector<ComparedInput>& inputs, const ComparedSeries& first,
                               const Series& series, const std::vector<std::pair<std::size_t, std::size_t>>& pairs,
                               std::size_t row_count)
{
    // Every row gets an entry, even one left empty, so that the result can be indexed by the
    // comparison's row number.
    std::vector<PairRow> rows(row_count);
    for (std::size_t row = 0; row < row_count; ++row) {
        double rounding = 0;
        // The pairs hold positions within each series' own run list, which is why each is looked
        // up in runs before it indexes inputs.
        for (const auto& [at_first, at_other] : pairs) {
            const InputRate& one = inputs[first.series.runs[at_first]].rates[row];
            const InputRate& other = inputs[series.runs[at_other]].rates[row];
            if (one.present && other.present && std::isfinite(one.rate_mb_per_s) && std::isfinite(other.rate_mb_per_s)
                && one.rate_mb_per_s > 0 && other.rate_mb_per_s > 0) {
                rows[row].logs.push_back(std::log(other.rate_mb_per_s / one.rate_mb_per_s));
                // The log ratio is a difference of two log rates, so the variances of both lines
                // add up.
                rounding += rounding_variance(one) + rounding_variance(other);
            }
        }
        if (rows[row].logs.size() < 2) {
            // One pair shows no scatter. Clearing the row leaves its logs empty, the sign by which
            // pooled_spreads and judge_pairs pass it over.
            rows[row] = {};
        } else {
            rows[row].rounding_variance = rounding / static_cast<double>(rows[row].logs.size());
        }
    }
    return rows;
}

// An empty list would divide 0 by 0 and give NaN; both callers turn away rows without logs first.
double mean_of(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

// The pairs' log ratios' standard deviation about their rows' means, with
// its degrees of freedom.
struct PairSpread {
    double deviation = 0;
    // Each row gives its pairs less one, the one spent on its mean: three rows of four pairs give
    // 9.
    std::size_t freedom = 0;
};

// Rows whose pairs scatter alike: the blocks of one sweep's operation, or
// the kernels of one benchmark.
bool same_pool(const RowKey& one, const RowKey& other)
{
    // A sweep's reading and writing are kept apart, while the kernels of a benchmark pool across
    // their operations.
    return one.benchmark == other.benchmark && (!is_sweep(one.benchmark) || one.operation == other.operation);
}

// Each row's spread, pooled over the rows of its pool; none for a row whose
// pool has no degree of freedom.
std::vector<std::optional<PairSpread>> pooled_spreads(const std::vector<RowKey>& keys, const std::vector<PairRow>& rows)
{
    // Sized by the pair rows, not the keys: when there are no pairs rows is empty, the loops do
    // not run and compared_series gets an empty list.
    std::vector<std::optional<PairSpread>> spreads(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        double squares = 0;
        std::size_t freedom = 0;
        for (std::size_t other = 0; other < rows.size(); ++other) {
            const std::vector<double>& logs = rows[other].logs;
            if (logs.empty() || !same_pool(keys[row], keys[other])) {
                continue;
            }
            // Deviations are taken from each row's own mean, so rows that truly differ in ratio do
            // not count as scatter. Logs 0.1, 0.3 and 0.5, 0.7 give squares of 0.04 over 2 degrees
            // of freedom, a deviation of about 0.14.
            const double mean = mean_of(logs);
            for (const double value : logs) {
                squares += (value - mean) * (value - mean);
            }
            freedom += logs.size() - 1;
        }
        if (freedom != 0) {
            spreads[row] = PairSpread{std::sqrt(squares / static_cast<double>(freedom)), freedom};
        }
    }
    return spreads;
}

// A row of alternated runs: its ratio the pairs' median, faster or slower
// when their mean log ratio lies beyond alternate_verdict_deviations
// standard errors of 0. The row's variance is its own pairs' moderated by
// its pool's, as if the pool were pair_pool_freedom more pairs of the row:
// a row at a cache's edge scatters more than its pool, and a row of three
// pairs tells its own scatter poorly. Nor is it below the clock's rounding
// of the row's own lines, which a pool whose lines mostly round alike hides.
void judge_pairs(const PairRow& row, const std::optional<PairSpread>& spread, SeriesRate& rate, bool disturbed)
{
    if (row.logs.empty() || !spread) {
        return;
    }
    std::vector<double> ratios(row.logs.size());
    std::transform(row.logs.begin(), row.logs.end(), ratios.begin(), [](double value) { return std::exp(value); });
    // The ratio shown is the median, which one odd pair hardly moves, whereas the verdict below
    // rests on the mean; near 1 the two may point different ways.
    rate.ratio_to_first = median_of(ratios);
    const double mean = mean_of(row.logs);
    double own_squares = 0;
    for (const double value : row.logs) {
        own_squares += (value - mean) * (value - mean);
    }
    const std::size_t own_freedom = row.logs.size() - 1;
    // The cap keeps a pool of many rows from outweighing the row's own pairs, whatever its size.
    const std::size_t pool_freedom = std::min(spread->freedom, pair_pool_freedom);
    // If the pool counts as 6 degrees of freedom with a deviation of 0.02 and the row's three
    // pairs have squares of 0.0016, the variance is (6 * 0.0004 + 0.0016) / (6 + 2) = 0.0005.
    const double variance = (static_cast<double>(pool_freedom) * spread->deviation * spread->deviation + own_squares)
        / static_cast<double>(pool_freedom + own_freedom);
    const double deviation = std::sqrt(std::max(variance, row.rounding_variance));
    // Dividing by the root of the number of pairs turns the deviation into the mean's standard
    // error: 0.02 over four pairs is 0.01, and a factor of 3 would set the limit at 0.03 either
    // side of 0.
    const double limit = alternate_verdict_deviations(pool_freedom + own_freedom) * deviation
        / std::sqrt(static_cast<double>(row.logs.size()));
    // The limit itself is still within noise, so identical pairs with no scatter, a mean of 0
    // against a limit of 0, are not called faster or slower.
    rate.verdict = mean > limit ? Verdict::faster : mean < -limit ? Verdict::slower : Verdict::within_noise;
    rate.verdict_disturbed = disturbed && rate.verdict != Verdict::within_noise;
}

// Names keep the order of series.runs, so a position that alternate_pairs returns can index that
// list directly.
std::vector<std::string> input_names(const std::vector<ComparedInput>& inputs, const Series& series)
{
    std::vector<std::string> names;
    for (const std::size_t run : series.runs) {
        names.push_back(inputs[run].name);
    }
    return names;
}

// One input's rate of every row, with its clock units, bounds and notes.
ComparedInput compared_input(const SavedRun& run, const std::vector<RowKey>& rows,
                             const std::optional<MachineFacts>& machine)
{
    ComparedInput input;
    input.name = run.name;
    input.label = input_label(run.name);
    input.gigabytes_per_pass = single_pass_size(run);
    for (const RowKey& key : rows) {
        input.rates.push_back(input_rate(run, key));
    }
    // Runs after all rows have their rates, as an average needs its kernels' bounds, and before
    // the percentages below, so that averages get one too.
    bound_averages(rows, input.rates);
    for (InputRate& rate : input.rates) {
        if (rate.bounds) {
            rate.uncertainty_percent = uncertainty_percent(rate.rate_mb_per_s, *rate.bounds);
        }
    }
    input.interrupted_at = run.interrupted_at;
    input.machine = machine;
    // Both this and the kernel warning read the finished rates, and the warning reads
    // input.machine as well, so they stay after those assignments.
    input.coarse = coarse_lines(rows, input.rates);
    input.kernel_warning = kernel_warning(rows, input);
    input.disturbed = machine && !disturbed_text(*machine).empty();
    return input;
}

// One series' rates of every row, its sweeps' plateaus and steps, its
// levels, and after the first series its verdicts against the first.
ComparedSeries compared_series(const std::vector<SavedRun>& runs, const Comparison& comparison, const Series& series,
                               std::size_t index)
{
    ComparedSeries compared{series, series_tag(index), series_name(runs, series), {}, {}, {}, {}, {}};
    // Outliers come before the rates because series_rate leaves them out of step_bounds.
    compared.outliers = outlier_runs(comparison.rows, comparison.inputs, series);
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        compared.rates.push_back(
            series_rate(runs, comparison.inputs, series, compared.outliers, comparison.rows[row], row));
    }
    for (const std::size_t run : series.runs) {
        // The series takes the facts of its first run that has them, but counts as disturbed if
        // one of its runs was.
        if (!compared.machine) {
            compared.machine = comparison.inputs[run].machine;
        }
        compared.disturbed = compared.disturbed || comparison.inputs[run].disturbed;
    }
    // The sweeps need the rates and the machine, and the levels need the sweeps: the order of
    // these calls matters.
    compared.sweeps = sweep_steps(comparison.rows, compared.rates, comparison.tolerance_percent, compared.machine);
    compared.levels = level_summaries(runs, compared);
    std::vector<std::optional<MachineFacts>> machines;
    for (const std::size_t run : series.runs) {
        machines.push_back(comparison.inputs[run].machine);
    }
    compared.sitting = sitting_of(machines);
    // For a later series the first is already in comparison.series. The pointer holds through this
    // call because build_comparison appends the result only after it returns.
    const ComparedSeries* first = index != 0 ? &comparison.series.front() : nullptr;
    const std::vector<std::pair<std::size_t, std::size_t>> pairs = first
        ? alternate_pairs(input_names(comparison.inputs, first->series), input_names(comparison.inputs, series))
        : std::vector<std::pair<std::size_t, std::size_t>>{};
    compared.alternate_pairs = pairs.size();
    // Drift between sittings is considered only without alternated pairs, and only when both
    // sittings are known; otherwise no widening is applied.
    compared.recorded_apart = first && pairs.empty() && compared.sitting && first->sitting
        && recorded_apart(*first->sitting, *compared.sitting);
    if (compared.recorded_apart) {
        std::vector<std::optional<MachineFacts>> first_machines;
        for (const std::size_t run : first->series.runs) {
            first_machines.push_back(comparison.inputs[run].machine);
        }
        compared.drift = drift_allowance(first_machines, machines);
    }
    // The cache size used for the drift is the first series' when its machine is known, so later
    // series are judged against the same one.
    const std::optional<MachineFacts>& cache_machine = first && first->machine ? first->machine : compared.machine;
    const std::optional<std::uint64_t> cache_kb
        = cache_machine ? last_level_cache_kb(*cache_machine) : std::optional<std::uint64_t>{};
    const std::vector<PairRow> pair_rates = pairs.empty()
        ? std::vector<PairRow>{}
        : pair_rows(comparison.inputs, *first, series, pairs, comparison.rows.size());
    const std::vector<std::optional<PairSpread>> spreads = pooled_spreads(comparison.rows, pair_rates);
    for (const std::optional<PairSpread>& spread : spreads) {
        if (spread) {
            // A log deviation of 0.02 reads as about 2.02 percent. The largest over all pools is
            // kept, as the most that a pool scattered.
            const double percent = (std::exp(spread->deviation) - 1) * 100;
            compared.pair_deviation_percent = std::max(compared.pair_deviation_percent.value_or(percent), percent);
        }
    }
    // The index test keeps the first series from being judged against itself, and keeps the body
    // from using first while it is null.
    for (std::size_t row = 0; index != 0 && row < comparison.rows.size(); ++row) {
        SeriesRate& rate = compared.rates[row];
        const bool disturbed = compared.disturbed || first->disturbed;
        // Alternated pairs are judged by their own scatter, and the bands are used only without
        // them; one disturbed series of the two is enough to mark a difference.
        if (pairs.empty()) {
            judge(first->rates[row], rate, disturbed,
                  compared.drift ? drift_widen_percent(*compared.drift, comparison.rows[row], cache_kb) : 0);
        } else {
            judge_pairs(pair_rates[row], spreads[row], rate, disturbed);
        }
        compared.faster_rows += rate.verdict == Verdict::faster ? 1 : 0;
        compared.slower_rows += rate.verdict == Verdict::slower ? 1 : 0;
        compared.within_noise_rows += rate.verdict == Verdict::within_noise ? 1 : 0;
    }
    return compared;
}

} // namespace

// Empty text means not disturbed, and compared_input sets its flag by that. Noise "disturbed" with
// other work "make" gives "disturbed (make)".
std::string disturbed_text(const MachineFacts& machine)
{
    // Searching backwards from position 0 can match only at the start, so the word further on in
    // the text does not count.
    if (machine.noise.rfind("disturbed", 0) != 0) {
        return "";
    }
    return machine.other_work.empty() ? machine.noise : concat({machine.noise, " (", machine.other_work, ")"});
}

// Tags count from 1: index 0 gives "[1]".
std::string series_tag(std::size_t index)
{
    return concat({"[", std::to_string(index + 1), "]"});
}

// Rows and tolerance are set first, then all inputs, then the series in order, because
// compared_series reads all of these and, from the second on, the first finished series. The run
// numbers in each series must index runs.
Comparison build_comparison(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                            const std::vector<std::optional<MachineFacts>>& machines, bool repeats,
                            double tolerance_percent)
{
    Comparison comparison;
    comparison.rows = union_rows(runs);
    comparison.repeats = repeats;
    comparison.tolerance_percent = tolerance_percent;
    for (std::size_t run = 0; run < runs.size(); ++run) {
        // machines may be shorter than runs; a run beyond its end is compared without machine
        // facts.
        comparison.inputs.push_back(
            compared_input(runs[run], comparison.rows, run < machines.size() ? machines[run] : std::nullopt));
    }
    for (std::size_t index = 0; index < series.size(); ++index) {
        comparison.series.push_back(compared_series(runs, comparison, series[index], index));
    }
    return comparison;
}

// With sweep false the benchmark and operation are ignored and all kernel rows are returned. The
// indices fit the rates of inputs and series alike, since both follow comparison.rows.
std::vector<std::size_t> row_indices(const Comparison& comparison, bool sweep, Benchmark benchmark, Operation operation)
{
    std::vector<std::size_t> indices;
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const RowKey& key = comparison.rows[row];
        if (sweep ? key.benchmark == benchmark && key.operation == operation : !is_sweep(key.benchmark)) {
            indices.push_back(row);
        }
    }
    return indices;
}

// Runs without machine facts, or for which describe returns nothing, are left out, so the result
// may be shorter than the series or empty.
std::vector<InputMachineText> machine_texts(const Comparison& comparison, const ComparedSeries& series,
                                            std::string (*describe)(const MachineFacts&))
{
    std::vector<InputMachineText> texts;
    for (const std::size_t run : series.series.runs) {
        const ComparedInput& input = comparison.inputs[run];
        std::string text = input.machine ? describe(*input.machine) : "";
        if (!text.empty()) {
            // The label is blank for a series of one run, where there is nothing to tell apart.
            // The test looks at the series' size, so a label stays even if only one of several
            // runs has text.
            texts.push_back({series.series.runs.size() > 1 ? input.label : "", std::move(text)});
        }
    }
    return texts;
}
