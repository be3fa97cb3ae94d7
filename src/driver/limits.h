// What the benchmarks can take, checked before the first one starts so that
// a long run never fails half way. Pure but for reading /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/options.h"

// The line for the first -m or -g value that a chosen benchmark cannot
// take, in the order the benchmarks run; empty when every value fits.
std::string out_of_range_message(const Options& options);

// The line that refuses a working set larger than the memory available;
// empty when it fits. Assumes the values are in range.
std::string memory_shortfall_message(const Options& options, std::uint64_t available_megabytes);

// MemAvailable of a meminfo file in megabytes; nothing when it cannot be read.
std::optional<std::uint64_t> available_megabytes(const char* meminfo_path);
