// The runs vantrel-record chooses when it is given no vantrel options: the
// sweeps and the kernels sized to the machine's last-level cache, and each
// -g from a short calibrating run. Pure: facts and output text in, choices out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/facts.h"
#include "format/machine_file.h"
#include "format/result_lines.h"
#include "record/programs.h"

// The default plan runs vantrel twice: the sweeps (-if), then the kernels (-ep).
enum class PlanPart { sweeps, kernels };

// Every line of a chosen run lasts at least this many clock units.
inline constexpr std::uint32_t least_units_per_line = 100;

// A calibrating line is trusted once it lasts this many units: the clock's
// ±1 unit then moves the -g chosen from it by 4 % at most, and the first
// touch of the kernels' arrays, which the first kernel line pays, is spread
// thin enough not to hide its pace.
inline constexpr std::uint32_t trusted_calibration_units = 25;
// The sweeps touch nothing first, and each of their calibrating runs times
// dozens of lines: at 12 units the ±1 unit moves their -g by 9 % at most,
// which the worst case (units - 1) already covers, for half the time.
inline constexpr std::uint32_t trusted_sweep_calibration_units = 12;

// The units a part's calibrating line is trusted at.
std::uint32_t trusted_units_of(PlanPart part);

// -g is chosen for lines this many times as fast as the calibration found
// them: the margins the report's -g advice takes too (format/facts.h).
inline constexpr double percent = 100;
inline constexpr double sweep_rate_margin = static_cast<double>(sweep_rate_margin_percent) / percent;
inline constexpr double kernel_rate_margin = static_cast<double>(kernel_rate_margin_percent) / percent;

// Calibrating runs stop after this many of each part, trusted or not: a
// line still short then only makes -g larger, its worst case being taken.
inline constexpr std::uint32_t most_calibration_rounds = 2;

// After those rounds, the line that decides -g is measured again until it
// lasts the trusted units, in at most this many more runs of the part (a
// line measured again may hand the decision to another): a line of 2
// units would otherwise make -g, and every line, twice as long as needed.
inline constexpr std::uint32_t most_deciding_line_runs = 2;

// Sized for this when the system tells no cache size.
inline constexpr std::uint64_t assumed_last_level_cache_kb = 65536;

// The largest cache among those of the highest level: the data or unified
// cache the sweeps' last blocks must overflow. Nothing without caches.
std::optional<Cache> last_level_cache(const std::vector<Cache>& caches);

// -m of the sweeps: the smallest power of two of megabytes that holds
// times_last_level_cache caches, so that the last blocks are main memory;
// the largest power of two vantrel takes if none is that large.
std::int32_t sweep_megabytes_for(std::uint64_t cache_kb);

// -m of the kernels: the fewest megabytes per array whose three arrays
// together hold times_last_level_cache caches.
std::int32_t flow_megabytes_for(std::uint64_t cache_kb);

// vantrel's words for one part, sized but without -g: "-if -m 128".
std::vector<std::string> part_words(PlanPart part, std::int32_t megabytes_per_array);

// One line of a calibrating run: how many clock units it lasted, read back
// from its rate and the megabytes it moved, and the -g it ran with.
struct CalibratedLine {
    RowKey key;
    std::uint32_t units = 0; // 0 for an Inf rate, a run shorter than one unit
    std::int32_t gigabytes_per_pass = 0;
};

// The timed result lines of a vantrel output, each with its units; a line
// whose rate cannot give its units (NaN, or 0 megabytes) is left out.
std::vector<CalibratedLine> calibrated_lines(std::string_view output);

// Adds a calibrating run's lines to those so far: of two lines of one key
// the one that lasted more units is kept, being the better measured.
void merge_calibration(std::vector<CalibratedLine>& lines, const std::vector<CalibratedLine>& more);

// The -g and -m of the next calibrating run of a part, or nothing when
// every line that could decide its -g has lasted `trusted_units`,
// or no larger -g is possible. The sweeps' -m is the largest block among
// those lines, so that the run repeats only what needs it.
struct CalibrationRun {
    std::int32_t gigabytes_per_pass = 0;
    std::int32_t megabytes_per_array = 0;
};
std::optional<CalibrationRun> next_calibration(PlanPart part, const std::vector<CalibratedLine>& lines,
                                               std::int32_t megabytes_per_array,
                                               std::uint32_t trusted_units = trusted_calibration_units);

// The run that measures the line deciding the part's -g again, when it
// lasted fewer than `trusted_units`, and with it every untrusted line whose
// worst case needs more than any trusted line's, since any of them may
// decide once measured: enough gigabytes for each to last the trusted
// units at its pace, over the largest of their blocks (the sweeps) or the
// part's arrays. Nothing when the deciding line is trusted, or no larger
// -g is possible.
std::optional<CalibrationRun> deciding_line_again(PlanPart part, const std::vector<CalibratedLine>& lines,
                                                  std::int32_t megabytes_per_array, std::uint32_t trusted_units);

// The smallest -g with which each line lasts least_units_per_line even if
// it ran a whole unit shorter in calibration than the clock said (its units
// − 1), even at the part's margin (sweep_rate_margin, kernel_rate_margin)
// times that pace, and
// the line that decides it; capped at the largest -g vantrel takes.
struct GigabytesChoice {
    std::int32_t gigabytes_per_pass = 1;
    std::optional<CalibratedLine> deciding_line;
    bool capped = false;
};
GigabytesChoice gigabytes_for(PlanPart part, const std::vector<CalibratedLine>& lines);

// How long a line of the calibration will take at -g `gigabytes_per_pass`,
// at its calibrated pace.
double estimated_seconds(const CalibratedLine& line, std::int32_t gigabytes_per_pass);

// One chosen run: its program and words and, in the order it runs them,
// its timed runs' estimated seconds (a companion's run is one timed run).
struct ChosenRun {
    std::vector<std::string> words;
    std::vector<double> seconds_per_line;
    Program program = Program::vantrel;
};

// The companions' runs are not calibrated: each is estimated from the
// blocks of its series (1 Kb doubling to the sweeps' working block) at
// these paces, measured on a 15-CPU machine with a 32 Mb l3 (their rounds
// of at least 10 to 20 ms each, and building and touching each block).
inline constexpr double latency_seconds_per_block = 0.22; // per page mode
inline constexpr double bandwidth_seconds_per_block = 0.2; // read, write, copy
inline constexpr double cores_seconds_per_level_and_count = 1.0; // each thread count at each level

// The companions' words in the default plan: the chase in base and huge
// pages, the wide streams on one core, then on every core allowed.
inline const std::vector<std::string> plan_latency_words = {"--base", "--huge"};
inline const std::vector<std::string> plan_cores_words = {"--cores", "all"};

// The thread counts a scaling run over `cpus` CPUs measures: 1, 2, 4, ...
// below it, then `cpus` itself.
std::uint32_t scaling_count_of(std::uint32_t cpus);

// The whole default plan for one saved run: the sweeps, then the kernels,
// then the companions' runs, and why each option was chosen, one reason a line.
struct DefaultPlan {
    std::vector<ChosenRun> runs;
    std::vector<std::string> reasons;
    double seconds_per_saved_run = 0;
};

// The plan for a machine whose last-level cache is `cache` (nothing when
// the system does not tell), from the calibrating lines of each part, for
// a recording that may use `cpus` CPUs.
DefaultPlan choose_default_plan(const std::optional<Cache>& cache, const std::vector<CalibratedLine>& sweep_lines,
                                const std::vector<CalibratedLine>& kernel_lines, std::uint32_t cpus = 1);
