// The estimated core clock both single-core programs give beside their
// figures: a timed chain of dependent additions, one a cycle. Its timed loop
// is add_steps, which the disassembly test reads; nothing here prints.
#pragma once

#include <cstdint>

// Additions per step of the chain: the loop's own count and bound test
// come once every additions_per_step.
inline constexpr std::uint32_t additions_per_step = 64;

// The timed loop, found by the disassembly test by its C name: `steps`
// steps of additions_per_step additions of `increment`, each to the sum
// the one before it gave.
extern "C" std::uint64_t add_steps(std::uint64_t start, std::uint64_t increment, std::uint32_t steps);

// Nanoseconds of one timed chain of `steps` steps.
std::uint64_t timed_additions_ns(std::uint32_t steps);

// The core clock in GHz: the fastest of a few rounds of the chain, each
// sized from a calibrating chain to last a few milliseconds.
double estimate_core_gigahertz();
