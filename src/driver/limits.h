// What the benchmarks can take and the memory they need, checked before
// anything runs so that a long run never fails half way. Pure: the room
// comes from the system module.
#pragma once

#include <cstdint>
#include <string>

#include "driver/options.h"
#include "system/memory.h"

// The line for the first -m or -g value that a chosen benchmark cannot
// take, in the order the benchmarks run; empty when every value fits.
std::string out_of_range_message(const Options& options);

// The line that refuses a working set larger than the room; empty when it
// fits. Assumes the values are in range.
std::string memory_shortfall_message(const Options& options, const MemoryRoom& room);
