// The saved runs as the fleet sees them: each run's sweeps' rates at the
// cache levels of its machine file and at main memory. Pure; reads no file.
#pragma once

#include <vector>

#include "report/model/comparison.h"
#include "report/model/fleet.h"

// The rates of the comparison's per-level summary, taken as they are: the
// comparison must hold one series per run, in the inputs' order. A run's
// level rates are its own, so it may as well be compared alone. A run
// whose machine file names no cache has no levels; Inf and NaN lines are
// left out. A file holding outputs of several pass sizes gives each level
// its rate alone as its band, as the fleet has always compared such runs.
std::vector<FleetInput> fleet_inputs(const Comparison& comparison);
