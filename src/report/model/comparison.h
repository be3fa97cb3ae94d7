// The comparison of saved runs, computed once: rows, each input's rates with
// their clock units and bounds, each series' summaries, plateaus and steps,
// and the machines. The table, the CSV and the chart only format it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/model/drift.h"
#include "report/model/levels.h"
#include "report/model/plateau.h"
#include "report/model/series.h"
#include "report/model/sittings.h"
#include "report/read/clock_units.h"
#include "report/read/machine_beside.h"
#include "report/read/measurement.h"

// One input's result line of one row.
struct InputRate {
    bool present = false; // the input has this row
    double rate_mb_per_s = 0; // Inf and NaN kept
    std::string text; // as read
    std::optional<std::int64_t> gigabytes_per_pass; // of the output the line came from
    std::optional<ClockReading> clock; // when the units can be told from the text
    std::optional<RateBounds> bounds; // the clock's, or for an average its kernels'
    std::optional<double> uncertainty_percent; // of the bounds
};

// The -g that would time every coarse line of one output for coarse_units
// or more, from the shortest time the clock allows each line.
struct PassSizeAdvice {
    std::int64_t gigabytes_per_pass = 0; // the output's
    std::int64_t gigabytes_per_pass_needed = 0;
};

// The lines of one input whose timed runs lasted under coarse_units.
struct CoarseLines {
    std::size_t count = 0;
    std::optional<double> worst_percent; // Inf when a line lasted one unit or none
    // One per pass size of the input's outputs with coarse lines; none when
    // a line of one unit tells no figure.
    std::vector<PassSizeAdvice> advice;
    std::size_t inf_count = 0; // lines too short to time at all
    std::size_t one_unit_count = 0; // lines that may have lasted next to nothing
    // Sweep lines whose block is larger than the gigabytes per pass: vantrel
    // ran no repetition of them, so their rates time nothing at all. They
    // are counted here, not among the lines above.
    std::size_t unrepeated_count = 0;
    std::uint32_t first_unrepeated_block_kb = 0;
    std::int64_t unrepeated_gigabytes_per_pass = 0; // of the first such line
};

// The kernels' three arrays fit a few times into the last-level cache.
struct KernelCacheWarning {
    std::int64_t megabytes_per_array = 0; // of the run
    std::uint64_t cache_kb = 0; // last level
    std::uint64_t megabytes_per_array_needed = 0;
};

struct ComparedInput {
    std::string name; // as given, "-" for standard input
    std::string label; // for messages, legends and captions: escaped, or "(standard input)"
    std::optional<std::int64_t> gigabytes_per_pass; // when the run has one pass size
    std::vector<InputRate> rates; // one per row of the comparison
    std::optional<RowKey> interrupted_at;
    std::optional<MachineFacts> machine; // from NAME.machine, when it stands beside the input
    CoarseLines coarse;
    std::optional<KernelCacheWarning> kernel_warning;
    bool disturbed = false; // its machine file's noise line says so
};

// "disturbed by other work (25.45 s in 50.50 s (50.4 %))": the machine
// file's noise line and the other work it measured, as written; empty for a
// run whose noise line is quiet or missing.
std::string disturbed_text(const MachineFacts& machine);

// How a series' rate of a row stands against the first series'.
enum class Verdict {
    none, // the first series itself, or a rate without a ratio
    faster,
    slower,
    within_noise, // the two bands meet: the difference could be the clock or the machine
};

// One series' summary of one row.
struct SeriesRate {
    Summary summary;
    std::optional<double> spread_percent;
    // The widest clock uncertainty among the series' lines of the row.
    std::optional<double> clock_percent;
    // Every run's bounds (or rate) together: the band a verdict must clear.
    std::optional<RateBounds> bounds;
    // The same without the group's outlier runs: the band the sweeps'
    // plateaus and steps take, which one disturbed run does not widen.
    std::optional<RateBounds> step_bounds;
    // For a series after the first: its median over the first series' median.
    std::optional<double> ratio_to_first;
    Verdict verdict = Verdict::none;
    // Faster or slower, where a run of either group was disturbed: the
    // difference may be the other work's.
    bool verdict_disturbed = false;
};

// A real step down of a sweep, as measured, and the cache the machine file
// sets beside it.
struct StepDown {
    std::uint32_t after_block_kb = 0; // the last block size before the fall
    std::uint32_t to_block_kb = 0; // the first below the plateau
    std::uint32_t plateau_first_block_kb = 0; // the plateau it falls from
    std::uint32_t plateau_last_block_kb = 0;
    double plateau_mb_per_s = 0; // its median
    // The plateau it falls to; none when the fall runs to the end without one.
    std::optional<std::uint32_t> below_first_block_kb;
    std::uint32_t below_last_block_kb = 0;
    double below_mb_per_s = 0; // its median, or of the rates after the fall
    double to_mb_per_s = 0;
    double fall_percent = 0; // from plateau to plateau, of the first one's median
    // The smallest cache that holds the block before the fall, or the last
    // one when none does; none without a machine file.
    std::optional<LevelSpan> cache;
    // The cache's size lies in the span: the fall is where it ends.
    bool cache_ends_in_span = false;
};

// The plateaus and real steps of one sweep of one series.
struct SweepSteps {
    Benchmark benchmark = Benchmark::fix_sweep;
    Operation operation = Operation::writing;
    std::vector<SweepPoint> points; // in increasing block size
    std::vector<Plateau> plateaus;
    std::vector<std::uint32_t> step_down_blocks; // each step's after_block_kb
    std::vector<StepDown> steps;
};

// One sweep's rate inside one level of the machine: rate_at_level of the
// series' medians (levels.h), the rate the fleet compares too.
struct SweepAtLevel {
    Benchmark benchmark = Benchmark::fix_sweep;
    Operation operation = Operation::writing;
    std::vector<std::uint32_t> blocks_kb; // the counted block sizes with a finite rate
    std::optional<BandedRate> rate; // none without such a block size
    // Each run's own median over the same block sizes, spread as a row's:
    // (maximum - minimum) / their median; none for fewer than two runs.
    std::optional<double> spread_percent;
};

// Each level of the series' machine with every sweep's rate inside it.
struct LevelSummary {
    LevelSpan span;
    std::vector<std::uint32_t> blocks_kb; // counted block sizes of any sweep
    std::vector<SweepAtLevel> sweeps; // one per sweep of the series, in vantrel's order
    // When no sweep reached the level: the -m whose sweeps would, none when
    // no block size lies clearly inside it.
    std::optional<std::uint64_t> megabytes_per_array_needed;
};

// A run of a repeat group below the others' band at most of the lines
// they share: its machine was disturbed, whatever its machine file says.
struct OutlierRun {
    std::size_t run = 0; // index into the inputs
    std::size_t position = 0; // in its group, from 0
    std::size_t below_rows = 0; // rows below every other run's low bound
    std::size_t shared_rows = 0; // rows with a finite rate in it and every other run
    double least_below_percent = 0; // of the others' median, over those rows
    double most_below_percent = 0;
    // The sweep block sizes among those rows; none when only kernels were.
    std::optional<std::uint32_t> first_block_kb;
    std::uint32_t last_block_kb = 0;
};

// Outliers are named among three runs or more, and at most all but two.
inline constexpr std::size_t outlier_group_runs = 3;

struct ComparedSeries {
    Series series;
    std::string tag; // "[1]", "[2]", ...
    std::string name; // its inputs by label, with their pass sizes
    std::vector<OutlierRun> outliers; // in the group's order
    std::vector<SeriesRate> rates; // one per row of the comparison
    std::vector<SweepSteps> sweeps; // the sweeps present, in vantrel's order
    // The first machine file among its inputs: the repeats of a series ran
    // on one machine. Without one the levels cannot be named.
    std::optional<MachineFacts> machine;
    std::vector<LevelSummary> levels; // empty without a machine file, or without sweeps
    bool disturbed = false; // a run of it was disturbed, by its machine file
    std::optional<Sitting> sitting = std::nullopt; // when every run has a dated machine file
    // Against the first series: recorded apart from it, so judged with the
    // drift between sittings in each band; or alternated with it, so judged
    // pair by pair (the number of pairs, 0 when not alternated).
    bool recorded_apart = false;
    std::size_t alternate_pairs = 0;
    // Recorded apart: the drift allowance its bands were widened by, measured
    // from the runs' references or the fixed one, and why.
    std::optional<DriftAllowance> drift = std::nullopt;
    // Alternated: the widest of the pairs' standard deviations of log ratio
    // pooled over a sweep's operation or a kernel benchmark, as a percentage
    // of rate; none with fewer than two pairs to a row.
    std::optional<double> pair_deviation_percent = std::nullopt;
    // Against the first series: the rows of each verdict.
    std::size_t faster_rows = 0;
    std::size_t slower_rows = 0;
    std::size_t within_noise_rows = 0;
};

struct Comparison {
    std::vector<RowKey> rows; // every row of any input, in vantrel's order
    std::vector<ComparedInput> inputs; // in command-line order
    std::vector<ComparedSeries> series;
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

// An input's machine as a caption or a legend names it: the input's label,
// empty in a series of one run, whose machine needs no name, and the text
// `describe` makes of its machine file.
struct InputMachineText {
    std::string label;
    std::string text;
};

// One for each of the series' inputs whose machine file gives a text.
std::vector<InputMachineText> machine_texts(const Comparison& comparison, const ComparedSeries& series,
                                            std::string (*describe)(const MachineFacts&));
