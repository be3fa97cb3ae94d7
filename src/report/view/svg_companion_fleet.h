// The companions' fleet as chart strips: a strip per figure (L3 and memory
// latency, wide and all-core bandwidth), a dot per host, the fleet's median
// and threshold, and the hosts marked named. Pure: returns SVG text.
#pragma once

#include <string>

#include "report/model/companion_fleet.h"

// The chart of the sweeps' fleet (`chart`, empty without one) with a strip
// per companion figure below it; `chart` itself when there is no figure.
std::string svg_companion_fleet_chart(const std::string& chart, const CompanionFleet& fleet);
