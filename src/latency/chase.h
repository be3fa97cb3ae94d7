// The timed loop of vantrel-latency: the chase through a linked block,
// between two readings of the monotonic clock and nothing else.
#pragma once

#include <cstdint>

// Loads per step of the chase: the loop's own count and bound test come
// once every chase_step_loads.
inline constexpr std::uint32_t chase_step_loads = 64;

// The timed loop, found by the disassembly test by its C name: `steps`
// steps of chase_step_loads loads, each load's address the pointer the one
// before it read; gives the last pointer read.
extern "C" void* chase_steps(void* start, std::uint32_t steps);

// What a timed run took, in nanoseconds of the monotonic clock.
struct TimedRun {
    std::uint64_t elapsed_ns = 0;
};

// One timed chase from `*at`, which then holds the pointer it ended on.
TimedRun timed_chase(void*& at, std::uint32_t steps);
