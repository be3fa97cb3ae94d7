// Timing one operation on one block: the clock's step, the passes that make
// a run long enough, the rounds and their median (the core clock and the
// clock itself are measure/'s, shared with vantrel-latency).
// Nothing is printed or allocated between the two readings of a run.
#pragma once

#include <cstdint>
#include <vector>

#include "bandwidth/loops.h"
#include "format/bandwidth_lines.h"
#include "measure/core_clock.h"
#include "measure/monotonic.h"

// The clock's step: the smallest difference between two successive
// readings that differ, never less than the resolution the system states.
std::uint64_t clock_step_ns();

// A timed run is this many clock steps at least, so the step is under
// 1 % of it (two readings, each off by up to one step)...
inline constexpr std::uint64_t steps_per_run = 200;
// ...and at least this long, so that a run outlasts the scheduler's ticks.
inline constexpr std::uint64_t shortest_run_ns = 10'000'000;

// One timed run: the clock, the loop's passes, the clock. Its result goes
// to a sink after the second reading.
std::uint64_t timed_run_ns(BandwidthLoop loop, void* destination, const void* source, std::uint64_t block_bytes,
                           std::uint64_t passes);

// The passes that make one run last at least `shortest_ns`: doubled from
// one until a run does, then scaled to the target.
std::uint64_t passes_for(BandwidthLoop loop, void* destination, const void* source, std::uint64_t block_bytes,
                         std::uint64_t shortest_ns);

// The rounds' rates as the result lines give them.
struct RoundsSummary {
    double median_bytes_per_second = 0;
    double lowest_bytes_per_second = 0; // of the median's run, one step longer
    double highest_bytes_per_second = 0; // and one step shorter
    double spread_percent = 0; // (largest - smallest) / median
};

// From the bytes one run counts, each round's elapsed time and the clock's
// step. Pure. With an even count the median is the mean of the middle two,
// and so is its interval.
RoundsSummary summarise_rounds(double bytes_per_run, std::vector<std::uint64_t> elapsed_ns, std::uint64_t step_ns);

// The rates of a result line (one core's or several cores') from its
// rounds: the median and its interval in GB/s and in MiB/s, and the spread.
template <typename Line>
void set_rates(Line& line, const RoundsSummary& summary)
{
    line.gigabytes_per_second = summary.median_bytes_per_second / bytes_per_gigabyte;
    line.lowest_gigabytes_per_second = summary.lowest_bytes_per_second / bytes_per_gigabyte;
    line.highest_gigabytes_per_second = summary.highest_bytes_per_second / bytes_per_gigabyte;
    line.mebibytes_per_second = summary.median_bytes_per_second / bytes_per_mebibyte;
    line.lowest_mebibytes_per_second = summary.lowest_bytes_per_second / bytes_per_mebibyte;
    line.highest_mebibytes_per_second = summary.highest_bytes_per_second / bytes_per_mebibyte;
    line.spread_percent = summary.spread_percent;
}
