// The comparison of vantrel-latency or vantrel-bandwidth runs: every block
// of every kind, each series' median and band, ratios and verdicts against
// the first series, and each cache level's figure. Pure: nothing printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"
#include "report/model/comparison.h" // Verdict, series_tag
#include "report/model/levels.h"
#include "report/model/series.h"
#include "report/read/companion_run.h"

// One row: a page mode or an operation at one block size.
struct CompanionRow {
    std::string kind;
    std::uint32_t block_kb = 0;
    std::uint32_t cores = 0; // of a scaling row; 0 for one core's
    bool operator==(const CompanionRow&) const = default;
};

// Whether a larger figure of the program is worse: a latency is.
bool higher_is_slower(Companion program);

// One series' figures of one row.
struct CompanionFigure {
    std::size_t present_count = 0; // runs of the series with the row
    double median = 0; // of the runs' values
    double minimum = 0;
    double maximum = 0;
    // The median of the runs' cycles (or bytes) per cycle, or for a scaling
    // row of their threads' fairness.
    double per_cycle = 0;
    double low = 0; // every run's band together
    double high = 0;
    // (maximum - minimum) / median over the runs; for one run, its rounds'.
    std::optional<double> spread_percent;
    std::optional<double> clock_percent; // the widest of the runs' clock intervals
    std::optional<double> huge_percent; // the least of the runs' huge-page shares
    std::optional<double> ratio_to_first;
    Verdict verdict = Verdict::none; // faster or slower as the program counts it
};

// One kind's figure inside one cache level (or memory): the median over the
// block sizes the level counts, as the sweeps' levels are taken.
struct CompanionLevel {
    LevelSpan span;
    std::string kind;
    std::vector<std::uint32_t> blocks_kb;
    double value = 0;
    double per_cycle = 0;
    // Of each run's own median over those blocks; none for a single run.
    std::optional<double> spread_percent;
};

struct CompanionSeries {
    Series series;
    std::string tag; // "[1]", ...
    std::string name; // its inputs by label
    std::vector<CompanionFigure> figures; // one per row
    std::optional<MachineFacts> machine; // the first machine file among its inputs
    std::vector<CompanionLevel> levels; // empty without a machine file
    bool disturbed = false; // a run of it was disturbed, by its machine file
    std::size_t faster_rows = 0;
    std::size_t slower_rows = 0;
    std::size_t within_noise_rows = 0;
};

struct CompanionComparison {
    Companion program = Companion::latency;
    std::vector<std::string> kinds; // in the order the runs give them
    std::vector<CompanionRow> rows; // by kind, then block size
    std::vector<CompanionRun> runs; // in command-line order
    std::vector<std::string> labels; // each run's, as messages show it
    std::vector<std::optional<MachineFacts>> machines; // one per run
    std::vector<CompanionSeries> series;
    bool repeats = false;
};

// The runs (all of one program) grouped as `series` give them.
CompanionComparison build_companion_comparison(std::vector<CompanionRun> runs, const std::vector<Series>& series,
                                               std::vector<std::optional<MachineFacts>> machines, bool repeats);

// The run's point of a row, or none.
const CompanionPoint* point_of(const CompanionRun& run, const CompanionRow& row);

// The level figures of one series for one kind, in the machine's order.
std::vector<const CompanionLevel*> levels_of_kind(const CompanionSeries& series, const std::string& kind);

// A scaling series' figure on the most cores it ran for each kind ("memory
// read"): the all-core column of the per-level summary and the fleet.
struct AllCoreFigure {
    std::string kind;
    std::uint32_t cores = 0;
    const CompanionFigure* figure = nullptr;
};
std::vector<AllCoreFigure> all_core_figures(const CompanionComparison& comparison, const CompanionSeries& series);
