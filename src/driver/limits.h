// The memory the benchmarks need, checked before anything runs so that a
// long run never fails half way. Pure: the room comes from the system module.
#pragma once

#include <string>

#include "format/options.h"
#include "system/memory.h"

// The line that refuses a working set larger than the room; empty when it
// fits. Assumes the values are in range.
std::string memory_shortfall_message(const Options& options, const MemoryRoom& room);
