// The interval clock: readings in units of 1/clock_units_per_second, the
// first reading of the process being 0. It allocates and prints nothing.
#pragma once

#include <cstdint>

// clock_units_per_second (format/facts.h) units to the second, one unit a
// step; only differences of readings mean anything, taken modulo 2^32.
std::uint32_t read_interval_clock();
