// One saved run as the fleet sees it: its sweeps' rates at each cache level
// its machine file names, and at main memory. Pure; it reads no file.
#pragma once

#include <optional>

#include "format/machine_file.h"
#include "report/fleet.h"
#include "report/measurement.h"

// A level's rate is the median of the block sizes clearly inside it: above
// twice the level below and at most half its own size (L1d of 32 Kb: 1 to
// 16 Kb; L2 of 512 Kb after it: 65 to 256 Kb), where neither the level
// below nor the stack and neighbours that share it blur it; main memory's,
// of the block sizes of at least four times the last level. Its band runs
// from the median of their low to the median of their high clock bounds.
// Without a machine file naming caches a run has no levels. Inf and NaN
// lines are left out.
inline constexpr std::uint64_t fleet_memory_beyond_last_level = 4;
FleetInput fleet_input(const SavedRun& run, const std::optional<MachineFacts>& machine);
