// The companions' fleet as text and as CSV records: one row per host with
// its latency and wide bandwidth, the fleet's median and threshold, and the
// hosts clearly worse. Pure: returns the text, never prints it.
#pragma once

#include <string>

#include "report/model/companion_fleet.h"

// The rule, the table and a line for each host marked (or one that says
// none is); a line saying so when no run reached L3 or memory; empty
// without a run.
std::string companion_fleet_text(const CompanionFleet& fleet);

// Records under the fleet's CSV header (view/fleet_table.h): benchmark is
// the program, operation the page mode or operation, the rate columns hold
// ns for a latency and MiB/s for a bandwidth, as the unit field says.
std::string companion_fleet_csv_rows(const CompanionFleet& fleet);
