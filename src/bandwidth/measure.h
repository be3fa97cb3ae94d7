// Timing one operation on one block: the monotonic clock, the passes that
// make a run long enough, the rounds and their median, the core clock.
// Nothing is printed or allocated between the two readings of a run.
#pragma once

#include <cstdint>
#include <vector>

#include "bandwidth/loops.h"

// Nanoseconds of CLOCK_MONOTONIC.
std::uint64_t monotonic_ns();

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

// The core clock in GHz, estimated: a chain of dependent additions whose
// length is known, timed, the best of a few runs.
double estimate_core_gigahertz();
