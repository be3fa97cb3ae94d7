// Choosing the default plan's options from the machine's caches and the
// calibrating runs' lines. Pure: every choice is a function of what it is handed.
#include "record/default_plan.h"

#include <algorithm>
#include <cmath>

#include "format/facts.h"
#include "format/geometry.h"
#include "format/ranges.h"
#include "record/plan.h"
#include "record/reference.h"
#include "support/text.h"

namespace {

// The benchmarks of each part, the first of each deciding its limits.
Benchmark first_benchmark(PlanPart part)
{
    return part == PlanPart::sweeps ? Benchmark::fix_sweep : Benchmark::fix_flow;
}

double rate_margin(PlanPart part)
{
    return part == PlanPart::sweeps ? sweep_rate_margin : kernel_rate_margin;
}

const char* part_name(PlanPart part)
{
    return part == PlanPart::sweeps ? "the sweeps" : "the kernels";
}

std::uint64_t megabytes_moved(const CalibratedLine& line)
{
    return static_cast<std::uint64_t>(line.gigabytes_per_pass) * megabytes_per_gigabyte_of(line.key.operation);
}

bool is_part_of(const CalibratedLine& line, PlanPart part)
{
    return is_sweep(line.key.benchmark) == (part == PlanPart::sweeps);
}

// The -g each line needs: least_units_per_line units at a pace a whole
// unit faster than the clock showed, for a line of at least 2 units.
double gigabytes_needed(const CalibratedLine& line)
{
    // A clock that showed 5 units may have seen little more than 4. If a line had to last 100
    // units, 5 units at -g 2 would need 100 * 2 / 4 = 50. A line of 0 or 1 units has no such
    // bound: its infinite need outranks that of each measured line.
    return line.units < 2 ? HUGE_VAL
                          : static_cast<double>(least_units_per_line) * line.gigabytes_per_pass / (line.units - 1);
}

// The same at the pace the clock showed: the best estimate of the -g needed.
double gigabytes_expected(const CalibratedLine& line)
{
    // A line of 0 units counts as 1 here, which keeps the division defined and the estimate
    // finite, unlike the worst case above.
    return static_cast<double>(least_units_per_line) * line.gigabytes_per_pass / std::max(line.units, 1U);
}

std::string cache_name(const Cache& cache)
{
    // Gives "l1d cache (48 Kb)" for a data cache and "l3 cache (32768 Kb)" for one without a data
    // type.
    return "l" + std::to_string(cache.level) + (cache.type == CacheType::data ? "d" : "") + " cache ("
        + std::to_string(cache.size_kb) + " Kb)";
}

std::string gigabytes_reason(PlanPart part, const GigabytesChoice& choice)
{
    const std::string g = "-g " + std::to_string(choice.gigabytes_per_pass) + " for " + part_name(part) + ": ";
    if (!choice.deciding_line) {
        return g + "the calibration gave no line to size it by";
    }
    const CalibratedLine& line = *choice.deciding_line;
    std::string reason = g + "the line that needs most, " + line_name(line.key) + ", lasted "
        + std::to_string(line.units) + " units at -g " + std::to_string(line.gigabytes_per_pass);
    // This return comes first because a capped -g cannot promise the least units per line that the
    // text below does.
    if (choice.capped) {
        return reason + "; vantrel takes no larger -g, so its lines may last fewer than "
            + std::to_string(least_units_per_line) + " units";
    }
    // units - 1 cannot wrap below zero here: a deciding line of 0 or 1 units has an infinite need,
    // which gigabytes_for always caps, so it has returned above.
    reason += " (at least " + std::to_string(line.units - 1) + " by the clock's ±1 unit), so every line lasts "
        + std::to_string(least_units_per_line) + " units or more";
    return reason
        + format(" even at %g times the calibration's pace, as %s", rate_margin(part),
                 part == PlanPart::sweeps ? "a cache's rate moves by a tenth between runs"
                                          : "main memory's rate moves with the other cores' traffic");
}

// The levels a scaling run measures when the system tells no caches: three
// caches and main memory.
constexpr std::uint32_t assumed_levels = 4;

ChosenRun companion_run(Program program, std::vector<std::string> words, double seconds)
{
    // These runs are not calibrated line by line, so seconds_per_line holds a single figure for
    // the whole run.
    return {std::move(words), {seconds}, program};
}

// The latency, the wide bandwidth on one core and the scaling run on every
// CPU allowed, each estimated from the blocks up to the sweeps' working
// block and, for the scaling run, its thread counts at each level.
void add_companion_runs(DefaultPlan& plan, std::int32_t sweep_megabytes, std::uint32_t levels, std::uint32_t cpus)
{
    // The count of blocks follows the sweeps' -m, so a larger cache lengthens the latency and
    // one-core estimates too.
    const auto blocks = static_cast<double>(sweep_block_sizes_kb(static_cast<std::uint64_t>(sweep_megabytes)).size());
    const double runs[] = {
        latency_seconds_per_block * blocks * static_cast<double>(plan_latency_words.size()),
        bandwidth_seconds_per_block * blocks,
        cores_seconds_per_level_and_count * levels * scaling_count_of(cpus),
    };
    plan.runs.push_back(companion_run(Program::latency, plan_latency_words, runs[0]));
    plan.runs.push_back(companion_run(Program::bandwidth, {}, runs[1]));
    plan.runs.push_back(companion_run(Program::bandwidth, plan_cores_words, runs[2]));
    // The same three figures go into the plan's total and into the reasons below, so the two
    // cannot disagree.
    for (const double seconds : runs) {
        plan.seconds_per_saved_run += seconds;
    }
    const auto estimate = [](double seconds) {
        return " (about " + duration_text(seconds) + ", estimated from its blocks, not calibrated)";
    };
    plan.reasons.push_back("vantrel-latency " + joined_words(plan_latency_words)
                           + ": how long one load waits from 1 Kb to the sweeps' largest block, in base pages and "
                             "in transparent huge pages"
                           + estimate(runs[0]));
    plan.reasons.push_back(
        "vantrel-bandwidth: each level read, written and copied with the widest accesses the cpu has, on one core"
        + estimate(runs[1]));
    const std::string on = cpus == 1 ? "on the one cpu allowed"
                                     : "on 1, 2, 4 ... and all " + std::to_string(cpus) + " cpus allowed at once";
    plan.reasons.push_back("vantrel-bandwidth " + joined_words(plan_cores_words) + ": the same " + on
                           + ", each thread pinned to its own cpu, which the run's noise lines cannot follow"
                           + estimate(runs[2]));
}

} // namespace

// The highest level wins, and the larger size within a level, so the order of the list does not
// matter. Instruction caches and those of unknown size (0) are passed over; nothing is returned
// when no other is left.
std::optional<Cache> last_level_cache(const std::vector<Cache>& caches)
{
    std::optional<Cache> last;
    for (const Cache& cache : caches) {
        if (cache.type == CacheType::instruction || cache.size_kb == 0) {
            continue;
        }
        if (!last || cache.level > last->level || (cache.level == last->level && cache.size_kb > last->size_kb)) {
            last = cache;
        }
    }
    return last;
}

std::int32_t sweep_megabytes_for(std::uint64_t cache_kb)
{
    const std::uint64_t wanted_kb = times_last_level_cache * cache_kb;
    std::int32_t megabytes = 1;
    // For a wanted size of 100 Mb the value doubles from 1 to 128, the first power of two that
    // holds it. The doubling is tested before it is made, so the result never passes the highest
    // -m but may stop short of the wanted size; choose_default_plan checks for that and says so in
    // its reason.
    while (std::uint64_t{static_cast<std::uint32_t>(megabytes)} * kb_per_megabyte < wanted_kb
           && megabytes * 2 <= limits_of(Benchmark::fix_sweep).highest_megabytes) {
        megabytes *= 2;
    }
    return megabytes;
}

std::int32_t flow_megabytes_for(std::uint64_t cache_kb)
{
    const std::uint64_t megabytes = flow_megabytes_outgrowing(cache_kb);
    const BenchmarkLimits& limits = limits_of(Benchmark::fix_flow);
    // Clamped while still 64 bits wide: narrowing first could turn a huge cache's figure into a
    // small or negative one before the limits applied.
    return static_cast<std::int32_t>(std::clamp<std::uint64_t>(megabytes,
                                                               static_cast<std::uint64_t>(limits.lowest_megabytes),
                                                               static_cast<std::uint64_t>(limits.highest_megabytes)));
}

// The words have no -g yet; choose_default_plan adds it once the calibration has decided it.
std::vector<std::string> part_words(PlanPart part, std::int32_t megabytes_per_array)
{
    return {part == PlanPart::sweeps ? "-if" : "-ep", "-m", std::to_string(megabytes_per_array)};
}

std::vector<CalibratedLine> calibrated_lines(std::string_view output)
{
    std::vector<CalibratedLine> lines;
    // The -g is printed on a line of its own and holds for the results after it, until the next
    // such line. Results before the first one are dropped, as their pace cannot be told.
    std::int64_t gigabytes_per_pass = 0;
    for_each_line(output, [&](std::string_view text) {
        const LineReading reading = read_line(text);
        if (reading.kind == LineKind::gigabytes_per_pass) {
            gigabytes_per_pass = reading.gigabytes_per_pass;
            return;
        }
        // The upper bound is tested before the cast to 32 bits below.
        if (!is_timed_result(reading) || gigabytes_per_pass <= 0 || gigabytes_per_pass > largest_count) {
            return;
        }
        // Starts at 0 units, which stands when the rate is Inf: the line was too short for the
        // clock, and is kept because it is the one most in need of a larger -g.
        CalibratedLine line{reading.key, 0, static_cast<std::int32_t>(gigabytes_per_pass)};
        const double rate = reading.rate_mb_per_s;
        if (std::isnan(rate) || rate <= 0) {
            return;
        }
        // A rate is megabytes over units ÷ units per second; Inf is 0 units.
        if (!std::isinf(rate)) {
            // Turns the printed rate back into the clock's count: 1000 Mb at 5000 Mb/s, with 100
            // units a second, is 20 units. Rounding removes what the printed digits lost, and the
            // minimum is taken before the cast, which is undefined for a double too large for the
            // type.
            const double units = std::round(static_cast<double>(megabytes_moved(line)) * clock_units_per_second / rate);
            line.units = static_cast<std::uint32_t>(std::min(units, static_cast<double>(largest_count)));
        }
        lines.push_back(line);
    });
    return lines;
}

// Of two measurements of one line the longer is kept, since the clock's ±1 unit weighs less in it;
// at equal units the earlier stays. The line is replaced whole, because its units mean nothing
// without the -g they were measured at.
void merge_calibration(std::vector<CalibratedLine>& lines, const std::vector<CalibratedLine>& more)
{
    for (const CalibratedLine& line : more) {
        const auto same = std::find_if(lines.begin(), lines.end(),
                                       [&](const CalibratedLine& other) { return other.key == line.key; });
        if (same == lines.end()) {
            lines.push_back(line);
        } else if (line.units > same->units) {
            *same = line;
        }
    }
}

namespace {

// Enough gigabytes for `trusted_units` at the pace the line's clock
// showed, at most `highest`.
std::int32_t trusted_gigabytes(const CalibratedLine& line, std::uint32_t trusted_units, std::int32_t highest)
{
    // With 20 trusted units, a line of 5 units at -g 2 is measured again at 20 * 2 / 5 = 8. A line
    // of 0 units counts as 1 and gets 40, which may still prove too little, so one more run need
    // not settle it.
    const double wanted
        = std::ceil(static_cast<double>(trusted_units) * line.gigabytes_per_pass / std::max(line.units, 1U));
    return static_cast<std::int32_t>(std::min(wanted, static_cast<double>(highest)));
}

// Widens `run` so that it measures `line` again at `gigabytes` (a sweep
// line at the block it needs, a kernel line at the plan's arrays).
void widen_to_measure(std::optional<CalibrationRun>& run, PlanPart part, const CalibratedLine& line,
                      std::int32_t gigabytes, std::int32_t megabytes_per_array)
{
    const std::int32_t block_megabytes = part == PlanPart::sweeps
        ? static_cast<std::int32_t>(megabytes_holding(line.key.block_kb))
        : megabytes_per_array;
    if (!run) {
        run = CalibrationRun{gigabytes, block_megabytes};
    }
    // One run serves all the lines to be measured again, so each of its two sizes grows to the
    // largest that any of them asks for.
    run->gigabytes_per_pass = std::max(run->gigabytes_per_pass, gigabytes);
    run->megabytes_per_array = std::max(run->megabytes_per_array, block_megabytes);
}

} // namespace

std::optional<CalibrationRun> next_calibration(PlanPart part, const std::vector<CalibratedLine>& lines,
                                               std::int32_t megabytes_per_array, std::uint32_t trusted_units)
{
    // Lines that may decide -g: those whose worst case needs more than the
    // best estimate of the line that needs most.
    double expected = 0;
    // Every line of the part raises the bar, trusted or not. If a line had to last 100 units, 10
    // units at -g 1 would set it at 10; a line of 20 units at -g 1 then needs 100 / 19, about 5.3,
    // at worst, cannot decide -g and is not measured again.
    for (const CalibratedLine& line : lines) {
        if (is_part_of(line, part)) {
            expected = std::max(expected, gigabytes_expected(line));
        }
    }
    std::optional<CalibrationRun> run;
    const std::int32_t highest = limits_of(first_benchmark(part)).highest_gigabytes;
    for (const CalibratedLine& line : lines) {
        // A line already at the highest -g is left out: no run could make it longer, and asking
        // again would give the same request without end.
        if (!is_part_of(line, part) || line.units >= trusted_units || gigabytes_needed(line) <= expected
            || line.gigabytes_per_pass >= highest) {
            continue;
        }
        widen_to_measure(run, part, line, trusted_gigabytes(line, trusted_units, highest), megabytes_per_array);
    }
    return run;
}

std::uint32_t trusted_units_of(PlanPart part)
{
    return part == PlanPart::sweeps ? trusted_sweep_calibration_units : trusted_calibration_units;
}

// Stricter than next_calibration: the bar is the worst case of the trusted lines alone, not the
// best estimate over all. While it returns nothing, no untrusted line needs more than the trusted
// ones, save those already at the highest -g.
std::optional<CalibrationRun> deciding_line_again(PlanPart part, const std::vector<CalibratedLine>& lines,
                                                  std::int32_t megabytes_per_array, std::uint32_t trusted_units)
{
    // Stays 0 when no line is trusted yet; then each line of the part below the highest -g is
    // measured again.
    double trusted_need = 0;
    for (const CalibratedLine& line : lines) {
        if (is_part_of(line, part) && line.units >= trusted_units) {
            trusted_need = std::max(trusted_need, gigabytes_needed(line));
        }
    }
    const std::int32_t highest = limits_of(first_benchmark(part)).highest_gigabytes;
    std::optional<CalibrationRun> run;
    for (const CalibratedLine& line : lines) {
        if (!is_part_of(line, part) || line.units >= trusted_units || gigabytes_needed(line) <= trusted_need
            || line.gigabytes_per_pass >= highest) {
            continue;
        }
        // Never the same -g again: a line one unit short needs more.
        const std::int32_t gigabytes
            = std::max(trusted_gigabytes(line, trusted_units, highest), std::min(line.gigabytes_per_pass + 1, highest));
        widen_to_measure(run, part, line, gigabytes, megabytes_per_array);
    }
    return run;
}

std::uint32_t scaling_count_of(std::uint32_t cpus)
{
    std::uint32_t counts = 1; // `cpus` itself
    // For 6 cpus the runs use 1, 2, 4 and 6 threads, so 4 counts; for 8 they use 1, 2, 4 and 8,
    // also 4. Stopping below `cpus` keeps a power of two from being counted twice.
    for (std::uint32_t threads = 1; threads < cpus; threads *= 2) {
        ++counts;
    }
    return counts;
}

GigabytesChoice gigabytes_for(PlanPart part, const std::vector<CalibratedLine>& lines)
{
    GigabytesChoice choice;
    double needed = 0;
    for (const CalibratedLine& line : lines) {
        // The first line of the part is taken whatever it needs, and a later one only when it
        // needs more, so deciding_line is empty only if the part has no lines.
        if (is_part_of(line, part) && (!choice.deciding_line || gigabytes_needed(line) > needed)) {
            needed = gigabytes_needed(line);
            choice.deciding_line = line;
        }
    }
    // The margin is the same for the whole part, so it can follow the choice without changing
    // which line decides.
    needed *= rate_margin(part);
    const std::int32_t highest = limits_of(first_benchmark(part)).highest_gigabytes;
    // Compared as a double before any cast, because the need may be infinite and converting that
    // to an integer is undefined. Without lines the need is 0 and -g becomes 1.
    choice.capped = std::ceil(needed) > highest;
    choice.gigabytes_per_pass = choice.capped ? highest : std::max(1, static_cast<std::int32_t>(std::ceil(needed)));
    return choice;
}

double estimated_seconds(const CalibratedLine& line, std::int32_t gigabytes_per_pass)
{
    // The time grows in proportion to -g: 20 units at -g 2 become 100 at -g 10, one second if the
    // clock has 100 units a second. A line of 0 units adds nothing.
    return static_cast<double>(line.units) * gigabytes_per_pass / line.gigabytes_per_pass / clock_units_per_second;
}

// The runs are listed as sweeps, kernels, latency, one-core bandwidth and scaling. The reasons
// give both -m choices first, then each part's -g, then the companion runs; seconds_per_saved_run
// gathers the time of all of them.
DefaultPlan choose_default_plan(const std::optional<Cache>& cache, const std::vector<CalibratedLine>& sweep_lines,
                                const std::vector<CalibratedLine>& kernel_lines, std::uint32_t cpus)
{
    DefaultPlan plan;
    const std::uint64_t cache_kb = cache ? cache->size_kb : assumed_last_level_cache_kb;
    const std::string cache_text = cache ? "the " + cache_name(*cache)
                                         : "a last-level cache of " + std::to_string(assumed_last_level_cache_kb)
            + " Kb, the system telling no cache size";
    const std::int32_t sweep_megabytes = sweep_megabytes_for(cache_kb);
    const std::int32_t flow_megabytes = flow_megabytes_for(cache_kb);
    // Tested again here because sweep_megabytes_for may have stopped at vantrel's limit, where the
    // reason must not claim that main memory is reached by the full margin.
    const bool sweep_reaches = std::uint64_t{static_cast<std::uint32_t>(sweep_megabytes)} * kb_per_megabyte
        >= times_last_level_cache * cache_kb;
    plan.reasons.push_back("-m " + std::to_string(sweep_megabytes) + " for the sweeps: "
                           + (sweep_reaches ? "the smallest power of two of megabytes that holds "
                                      + std::to_string(times_last_level_cache) + " times " + cache_text
                                      + ", so that the last blocks measure main memory"
                                            : "the largest power of two vantrel takes, short of "
                                      + std::to_string(times_last_level_cache) + " times " + cache_text));
    plan.reasons.push_back(
        "-m " + std::to_string(flow_megabytes) + " for the kernels: their " + std::to_string(flow_arrays_held)
        + " arrays (" + std::to_string(flow_megabytes * static_cast<std::int32_t>(flow_arrays_held))
        + " Mb together) hold at least " + std::to_string(times_last_level_cache) + " times " + cache_text);
    const std::pair<PlanPart, const std::vector<CalibratedLine>*> parts[]
        = {{PlanPart::sweeps, &sweep_lines}, {PlanPart::kernels, &kernel_lines}};
    for (const auto& [part, lines] : parts) {
        const GigabytesChoice choice = gigabytes_for(part, *lines);
        ChosenRun run;
        run.words = part_words(part, part == PlanPart::sweeps ? sweep_megabytes : flow_megabytes);
        run.words.insert(run.words.end(), {"-g", std::to_string(choice.gigabytes_per_pass)});
        // The timed runs in vantrel's order, each at its calibrated pace.
        for (const TimedRun& timed : timed_runs(run.words)) {
            double seconds = 0;
            for (const CalibratedLine& line : *lines) {
                if (line_name(line.key) == timed.what) {
                    seconds = estimated_seconds(line, choice.gigabytes_per_pass);
                }
            }
            run.seconds_per_line.push_back(seconds);
            plan.seconds_per_saved_run += seconds;
        }
        plan.reasons.push_back(gigabytes_reason(part, choice));
        plan.runs.push_back(run);
    }
    // The levels are the caches up to the last one plus main memory: 4 for a level 3 cache, the
    // same as assumed without one. A count of 0 cpus is taken as 1.
    add_companion_runs(plan, sweep_megabytes, cache ? cache->level + 1 : assumed_levels, std::max(cpus, 1U));
    // The reference before and after each run is part of its time.
    plan.seconds_per_saved_run += references_per_run * reference_seconds;
    return plan;
}
