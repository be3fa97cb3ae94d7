// The rate of a timed run and its text. Pure functions: no state, no output.
#pragma once

#include <cstdint>
#include <string>

#include "timing/clock.h"
#include "timing/extended.h"

// Megabytes moved over (end - start) modulo 2^32 clock units, 91 units to
// the second, in extended precision. Zero elapsed units give +infinity, or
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

// "Inf", "NaN", or the fixed-point value with two decimals.
std::string rate_text(double rate);

// Completes a result line: the rate rounded to a double, then " Mb/s".
void print_rate(Extended rate);
