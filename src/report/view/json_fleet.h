// The fleet as one JSON object: each host's figures with its marks, the
// fleet's medians and thresholds, by the sweeps and by the companions.
// Pure: returns the object, never prints it.
#pragma once

#include <string>
#include <vector>

#include "format/json_document.h"
#include "report/model/companion_fleet.h"
#include "report/model/fleet.h"

// The envelope with "view": "fleet", then "fleet" (the sweeps') and
// "companion_fleet", each null when no run gave one. `inputs` and
// `companion_inputs` are the runs their members' indices point into.
// A threshold that no figure can pass (the fleet too spread) is null.
JsonObject fleet_object(const Fleet* fleet, const std::vector<FleetInput>& inputs, const CompanionFleet* companions,
                        const std::vector<CompanionFleetInput>& companion_inputs, double tolerance_percent);
