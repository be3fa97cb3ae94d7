// The clock every timed run of the family's programs reads: CLOCK_MONOTONIC
// in nanoseconds, and the resolution the system states for it. Nothing else.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t ns_per_second = 1'000'000'000;

// Nanoseconds of CLOCK_MONOTONIC.
std::uint64_t monotonic_ns();

// The resolution the system states for CLOCK_MONOTONIC, at least 1 ns.
std::uint64_t clock_resolution_ns();
