// The timed loops of vantrel-latency: the chase through a linked block and
// the chain of dependent additions that estimates the core clock, each
// between two readings of the monotonic clock and nothing else.
#pragma once

#include <cstdint>

// Loads (or additions) per step of either loop: the loop's own count and
// bound test come once every chase_step_loads.
inline constexpr std::uint32_t chase_step_loads = 64;

// The timed loops, found by the disassembly test by these C names.
// chase_steps: `steps` steps of chase_step_loads loads, each load's address
// the pointer the one before it read; gives the last pointer read.
// add_steps: `steps` steps of chase_step_loads additions of `increment`,
// each to the sum the one before it gave.
extern "C" {
void* chase_steps(void* start, std::uint32_t steps);
std::uint64_t add_steps(std::uint64_t start, std::uint64_t increment, std::uint32_t steps);
}

// What a timed run took, in nanoseconds of the monotonic clock.
struct TimedRun {
    std::uint64_t elapsed_ns = 0;
};

// One timed chase from `*at`, which then holds the pointer it ended on.
TimedRun timed_chase(void*& at, std::uint32_t steps);

// One timed chain of additions.
TimedRun timed_additions(std::uint32_t steps);

// The resolution of the monotonic clock in nanoseconds, at least 1.
std::uint64_t clock_resolution_ns();
