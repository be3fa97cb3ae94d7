// The comparison of saved runs, computed once: rows, each input's rates with
// their clock units and bounds, each series' summaries, plateaus and steps,
// and the machines. The table, the CSV and the chart only format it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/clock_units.h"
#include "report/machine.h"
#include "report/measurement.h"
#include "report/plateau.h"
#include "report/series.h"

// One input's result line of one row.
struct InputRate {
    bool present = false; // the input has this row
    double rate_mb_per_s = 0; // Inf and NaN kept
    std::string text; // as read
    std::optional<ClockReading> clock; // when the units can be told from the text
    std::optional<RateBounds> bounds; // the clock's, or for an average its kernels'
    std::optional<double> uncertainty_percent; // of the bounds
};

// The lines of one input whose timed runs lasted under coarse_units.
struct CoarseLines {
    std::size_t count = 0;
    std::optional<double> worst_percent; // Inf when a line lasted one unit or none
    std::optional<std::int64_t> gigabytes_per_pass_needed; // from the timed lines of finite rate
    std::size_t inf_count = 0; // lines too short to time at all
    // Sweep lines whose block is larger than the gigabytes per pass: vantrel
    // ran no repetition of them, so their rates time nothing at all. They
    // are counted here, not among the lines above.
    std::size_t unrepeated_count = 0;
    std::uint32_t first_unrepeated_block_kb = 0;
};

// The kernels' three arrays fit a few times into the last-level cache.
struct KernelCacheWarning {
    std::int64_t megabytes_per_array = 0; // of the run
    std::uint64_t cache_kb = 0; // last level
    std::uint64_t megabytes_per_array_needed = 0;
};

struct InputView {
    std::string name; // as given, "-" for standard input
    std::string label; // for messages, legends and captions: escaped, or "(standard input)"
    std::optional<std::int64_t> gigabytes_per_pass; // when the run has one pass size
    std::vector<InputRate> rates; // one per row of the comparison
    std::optional<RowKey> interrupted_at;
    std::optional<MachineFacts> machine; // from NAME.machine, when it stands beside the input
    CoarseLines coarse;
    std::optional<KernelCacheWarning> kernel_warning;
};

// One series' summary of one row.
struct SeriesRate {
    Summary summary;
    std::optional<double> spread_percent;
    // The widest clock uncertainty among the series' lines of the row.
    std::optional<double> clock_percent;
    // Every run's bounds (or rate) together: the band a real step must clear.
    std::optional<RateBounds> bounds;
};

// The plateaus and real steps of one sweep of one series.
struct SweepSteps {
    Benchmark benchmark = Benchmark::fix_sweep;
    Operation operation = Operation::writing;
    std::vector<SweepPoint> points; // in increasing block size
    std::vector<Plateau> plateaus;
    std::vector<std::uint32_t> step_down_blocks;
};

struct SeriesView {
    Series series;
    std::string tag; // "[1]", "[2]", ...
    std::string name; // its inputs by label, with their pass sizes
    std::vector<SeriesRate> rates; // one per row of the comparison
    std::vector<SweepSteps> sweeps; // the sweeps present, in vantrel's order
};

struct Comparison {
    std::vector<RowKey> rows; // every row of any input, in vantrel's order
    std::vector<InputView> inputs; // in command-line order
    std::vector<SeriesView> series;
    bool repeats = false;
    double tolerance_percent = default_tolerance_percent;
};

// `machines` holds one entry per run, empty where no machine file was read.
Comparison build_comparison(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                            const std::vector<std::optional<MachineFacts>>& machines, bool repeats,
                            double tolerance_percent);

// The series' label: "[1]", "[2]", ...
std::string series_tag(std::size_t index);

// The indices of the rows of one sweep, or with `sweep` false of every
// kernel, in vantrel's order.
std::vector<std::size_t> row_indices(const Comparison& comparison, bool sweep, Benchmark benchmark,
                                     Operation operation);
