// The rate of a timed run. Pure arithmetic: no state, no text, no output.
#pragma once

#include <cstdint>

#include "timing/clock.h"
#include "timing/extended.h"

// Megabytes moved over (end - start) modulo 2^32 clock units, at the
// clock's units per second, in extended precision. Zero elapsed units give +infinity, or
// NaN for 0 megabytes.
Extended compute_rate(std::uint32_t megabytes_moved, std::uint32_t start, std::uint32_t end);

// One timed run: a clock reading, the loop and nothing else, a second
// reading, then the rate of `megabytes_moved` over the time between them.
template <typename Loop>
Extended timed_rate(std::uint32_t megabytes_moved, Loop loop)
{
    const std::uint32_t start = read_interval_clock();
    loop();
    const std::uint32_t end = read_interval_clock();
    return compute_rate(megabytes_moved, start, end);
}
