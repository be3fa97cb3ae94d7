// The memory the benchmarks need, checked before anything runs so that a
// long run never fails half way. Pure: the room comes from the system module.
#pragma once

#include <string>

#include "format/options.h"
#include "support/result.h"
#include "system/memory.h"

// The refusal of a working set larger than the room; none when it fits.
// Assumes the values are in range.
Outcome memory_shortfall(const Options& options, const MemoryRoom& room);
