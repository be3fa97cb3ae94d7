// One saved run as the fleet sees it: its sweeps' rates at each cache level
// its machine file names, and at main memory. Pure; it reads no file.
#pragma once

#include <optional>

#include "format/machine_file.h"
#include "report/model/fleet.h"
#include "report/read/measurement.h"

// A level's rate is the median of the block sizes the per-level summary
// counts for it (report/levels.h: clearly inside the level, away from the
// levels on either side), as it is for one run there; its band runs from
// the median of their low to the median of their high clock bounds.
// Without a machine file naming caches a run has no levels. Inf and NaN
// lines are left out.
FleetInput fleet_input(const SavedRun& run, const std::optional<MachineFacts>& machine);
