// Comparing companion runs row by row and level by level. A verdict is
// beyond the noise only when the two series' bands do not meet.
#include "report/model/companion_comparison.h"

#include <algorithm>
#include <cmath>

#include "report/read/text.h"

namespace {

// Turns a list of runs into one comparison: the kinds and rows found in any run come first, then
// each series gets one figure per row, a verdict on each row against the first series, and figures
// per cache level. A series' figures stand in the same order as the comparison's rows, and the
// code pairs the two by index throughout. Series name their runs by index into the run list, so
// that list, the labels and the machines must keep one order. The first series has to be finished
// before any other, because the verdicts read its figures.
std::vector<std::string> kinds_of(const std::vector<CompanionRun>& runs)
{
    std::vector<std::string> kinds;
    for (const CompanionRun& run : runs) {
        for (const CompanionPoint& point : run.points) {
            if (std::find(kinds.begin(), kinds.end(), point.kind) == kinds.end()) {
                kinds.push_back(point.kind);
            }
        }
    }
    return kinds;
}

// Takes the union over all runs, so a row exists even if only one run has it. Rows follow the
// order of the kinds, and a block size and core count shared by several runs gives one row.
std::vector<CompanionRow> rows_of(const std::vector<CompanionRun>& runs, const std::vector<std::string>& kinds)
{
    std::vector<CompanionRow> rows;
    for (const std::string& kind : kinds) {
        // By cores, then block size: a scaling run's rows go up in cores.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
        for (const CompanionRun& run : runs) {
            for (const CompanionPoint& point : run.points) {
                if (point.kind == kind) {
                    keys.emplace_back(point.cores, point.block_kb);
                }
            }
        }
        std::sort(keys.begin(), keys.end());
        // std::unique drops only neighbouring duplicates, so the sort must come first.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const auto& [cores, block_kb] : keys) {
            rows.push_back({kind, block_kb, cores});
        }
    }
    return rows;
}

// Runs of 90, 100 and 110 around a median of 100 give 20 percent. The negated test also turns away
// a NaN median, and a range that is not finite gives no spread.
std::optional<double> spread_of(double minimum, double maximum, double median)
{
    if (!(median > 0) || !std::isfinite(maximum - minimum)) {
        return std::nullopt;
    }
    return (maximum - minimum) / median * 100;
}

// Reduces the series' runs to one figure for the row. A run without the row, or with an infinite
// or NaN value there, adds nothing: neither to the count nor to the band.
CompanionFigure figure_of(const std::vector<CompanionRun>& runs, const Series& series, const CompanionRow& row)
{
    CompanionFigure figure;
    std::vector<double> values;
    std::vector<double> per_cycle;
    for (const std::size_t index : series.runs) {
        const CompanionPoint* point = point_of(runs[index], row);
        if (!point || !std::isfinite(point->value)) {
            continue;
        }
        values.push_back(point->value);
        // A scaling row's second figure is its threads' fairness.
        per_cycle.push_back(point->cores != 0 ? point->fairness_percent : point->per_cycle);
        // The first value sets the band outright; taking the minimum with the initial 0 would pin
        // the low edge at 0.
        figure.low = values.size() == 1 ? point->low : std::min(figure.low, point->low);
        figure.high = values.size() == 1 ? point->high : std::max(figure.high, point->high);
        figure.clock_percent = std::max(figure.clock_percent.value_or(0), point->clock_percent);
        if (point->huge_percent) {
            // Starting from the point's own share lets the first share given stand. Runs without
            // one are passed over and do not count as 0.
            figure.huge_percent = std::min(figure.huge_percent.value_or(*point->huge_percent), *point->huge_percent);
        }
        // A lone run has no other to differ from, so the spread among its own rounds stands in.
        if (series.runs.size() == 1) {
            figure.spread_percent = point->spread_percent;
        }
    }
    figure.present_count = values.size();
    // Leaves before the minimum and maximum are read through iterators, which an empty list does
    // not have.
    if (values.empty()) {
        return figure;
    }
    figure.minimum = *std::min_element(values.begin(), values.end());
    figure.maximum = *std::max_element(values.begin(), values.end());
    figure.median = median_of(values);
    figure.per_cycle = median_of(per_cycle);
    // When a series has several runs but only one holds a finite value here, the spread stays
    // empty, since there is nothing to compare.
    if (series.runs.size() > 1 && values.size() > 1) {
        figure.spread_percent = spread_of(figure.minimum, figure.maximum, figure.median);
    }
    return figure;
}

// The ratio to the first series and the verdict: beyond the noise when the
// bands do not meet; a larger latency is slower, a larger bandwidth faster.
void judge(Companion program, const CompanionFigure& first, CompanionFigure& figure)
{
    // Without a figure on both sides, or with a first median that cannot divide, the ratio stays
    // empty and the verdict stays none.
    if (first.present_count == 0 || figure.present_count == 0 || !(first.median > 0)) {
        return;
    }
    figure.ratio_to_first = figure.median / first.median;
    // Bands that merely touch count as meeting: 90 to 100 against 100 to 110 is within the noise.
    if (figure.low <= first.high && first.low <= figure.high) {
        figure.verdict = Verdict::within_noise;
        return;
    }
    // The bands are known to be apart by now, so comparing one pair of edges settles which lies
    // higher.
    const bool higher = figure.low > first.high;
    // A higher latency is true == true, so slower; a higher bandwidth is true == false, so faster;
    // a lower latency is false == true, so faster.
    figure.verdict = higher == higher_is_slower(program) ? Verdict::slower : Verdict::faster;
}

std::string series_name(const CompanionComparison& comparison, const Series& series)
{
    std::string name;
    for (const std::size_t index : series.runs) {
        name += (name.empty() ? "" : ", ") + comparison.labels[index];
    }
    return name;
}

// Each run's median over the level's blocks, for the spread of a series.
std::optional<double> run_median_at(const CompanionRun& run, const std::string& kind, const LevelSpan& span)
{
    // Uses the same block rule as levels_of, so that the run medians and the level's value rest on
    // the same block sizes.
    std::vector<double> values;
    for (const CompanionPoint& point : run.points) {
        if (point.kind == kind && counts_for(span, point.block_kb) && std::isfinite(point.value)) {
            values.push_back(point.value);
        }
    }
    return values.empty() ? std::nullopt : std::optional(median_of(values));
}

// Needs the series' figures and machine filled in already. The value is the median over the rows'
// medians, while the spread comes from the raw runs, each reduced to its own median first. Levels
// come out by cache level, then by kind.
std::vector<CompanionLevel> levels_of(const CompanionComparison& comparison, const CompanionSeries& series)
{
    std::vector<CompanionLevel> levels;
    // A scaling run names each line's level itself.
    if (!series.machine || comparison.program == Companion::scaling) {
        return levels;
    }
    for (const LevelSpan& span : level_spans(*series.machine)) {
        for (const std::string& kind : comparison.kinds) {
            CompanionLevel level{span, kind, {}, 0, 0, std::nullopt};
            std::vector<double> values;
            std::vector<double> per_cycle;
            for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
                const CompanionRow& key = comparison.rows[row];
                const CompanionFigure& figure = series.figures[row];
                if (key.kind == kind && figure.present_count != 0 && counts_for(span, key.block_kb)) {
                    level.blocks_kb.push_back(key.block_kb);
                    values.push_back(figure.median);
                    per_cycle.push_back(figure.per_cycle);
                }
            }
            // A level that no measured block falls into is left out rather than shown as 0.
            if (values.empty()) {
                continue;
            }
            // Block medians of 10, 12 and 40 give 12, so one odd block size does not carry the
            // level.
            level.value = median_of(values);
            level.per_cycle = median_of(per_cycle);
            std::vector<double> run_medians;
            for (const std::size_t index : series.series.runs) {
                if (const auto median = run_median_at(comparison.runs[index], kind, span)) {
                    run_medians.push_back(*median);
                }
            }
            // Counts the runs that gave a median, not the runs in the series: two runs of which
            // one has no finite value here give no spread.
            if (run_medians.size() > 1) {
                const auto [lowest, highest] = std::minmax_element(run_medians.begin(), run_medians.end());
                level.spread_percent = spread_of(*lowest, *highest, median_of(run_medians));
            }
            levels.push_back(std::move(level));
        }
    }
    return levels;
}

} // namespace

bool higher_is_slower(Companion program)
{
    return program == Companion::latency;
}

// Returns the first match, so if a run repeats a point the later ones are not used. The pointer
// leads into the run's own points and holds only while they stay in place.
const CompanionPoint* point_of(const CompanionRun& run, const CompanionRow& row)
{
    for (const CompanionPoint& point : run.points) {
        if (point.kind == row.kind && point.block_kb == row.block_kb && point.cores == row.cores) {
            return &point;
        }
    }
    return nullptr;
}

// The pointers lead into the series' levels, so the series must outlive them and its levels must
// not change meanwhile.
std::vector<const CompanionLevel*> levels_of_kind(const CompanionSeries& series, const std::string& kind)
{
    std::vector<const CompanionLevel*> levels;
    for (const CompanionLevel& level : series.levels) {
        if (level.kind == kind) {
            levels.push_back(&level);
        }
    }
    return levels;
}

// Gives at most one figure per kind and skips a kind the series has no values for. Each pointer
// leads into the series' figures and is good only as long as they are.
std::vector<AllCoreFigure> all_core_figures(const CompanionComparison& comparison, const CompanionSeries& series)
{
    std::vector<AllCoreFigure> figures;
    for (const std::string& kind : comparison.kinds) {
        AllCoreFigure most{kind, 0, nullptr};
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            const CompanionRow& key = comparison.rows[row];
            // With >= a row of 0 cores can still replace the empty start, and between rows of
            // equal cores the later one, with the larger block, wins.
            if (key.kind == kind && series.figures[row].present_count != 0 && key.cores >= most.cores) {
                most = {kind, key.cores, &series.figures[row]};
            }
        }
        if (most.figure) {
            figures.push_back(most);
        }
    }
    return figures;
}

// Expects one machine entry per run, empty where there is no file, since both are reached by the
// same index.
CompanionComparison build_companion_comparison(std::vector<CompanionRun> runs, const std::vector<Series>& series,
                                               std::vector<std::optional<MachineFacts>> machines, bool repeats)
{
    CompanionComparison comparison;
    comparison.program = runs.empty() ? Companion::latency : runs.front().program;
    comparison.kinds = kinds_of(runs);
    comparison.rows = rows_of(runs, comparison.kinds);
    for (const CompanionRun& run : runs) {
        comparison.labels.push_back(input_label(run.name));
    }
    // Kinds, rows and labels are read from the runs above; after this move the parameter must not
    // be used, only comparison.runs.
    comparison.runs = std::move(runs);
    comparison.machines = std::move(machines);
    comparison.repeats = repeats;
    for (std::size_t index = 0; index < series.size(); ++index) {
        CompanionSeries compared;
        compared.series = series[index];
        compared.tag = series_tag(index);
        compared.name = series_name(comparison, series[index]);
        for (const std::size_t run : series[index].runs) {
            const std::optional<MachineFacts>& machine = comparison.machines[run];
            if (!compared.machine && machine) {
                compared.machine = machine;
            }
            // The first machine file found describes the series, but a disturbance in any of its
            // runs marks the whole series.
            compared.disturbed = compared.disturbed || (machine && !disturbed_text(*machine).empty());
        }
        for (const CompanionRow& row : comparison.rows) {
            compared.figures.push_back(figure_of(comparison.runs, series[index], row));
        }
        // The first series is the yardstick, so it gets no ratio or verdict and its row counts
        // stay 0.
        if (index != 0) {
            for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
                CompanionFigure& figure = compared.figures[row];
                judge(comparison.program, comparison.series.front().figures[row], figure);
                compared.faster_rows += figure.verdict == Verdict::faster ? 1 : 0;
                compared.slower_rows += figure.verdict == Verdict::slower ? 1 : 0;
                compared.within_noise_rows += figure.verdict == Verdict::within_noise ? 1 : 0;
            }
        }
        // Comes after the figures and the machine are set, as levels_of reads both from the
        // series.
        compared.levels = levels_of(comparison, compared);
        comparison.series.push_back(std::move(compared));
    }
    return comparison;
}
