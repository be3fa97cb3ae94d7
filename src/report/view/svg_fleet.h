// The fleet's chart: for each level rate a strip with every host's rate as
// a dot, the fleet's median and threshold, and the slow hosts named. Pure:
// returns a whole SVG document, no file.
#pragma once

#include <string>

#include "report/model/fleet.h"

// Rates are drawn as the fleet holds them, on a linear axis from 0; each
// strip has an axis of its own, as the levels' rates differ many times over.
std::string svg_fleet_chart(const Fleet& fleet);
