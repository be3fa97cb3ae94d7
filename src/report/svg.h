// The chart: for each block sweep, rate against block size on a base-2 axis
// with a curve per series and its step-downs marked, and the kernels as
// grouped bars. Pure: returns a whole SVG document and writes no file.
#pragma once

#include <string>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"

// A series of repeats is drawn by its medians with a band from minimum
// to maximum. Step-downs come from the same plateaus as the text summary.
std::string svg_chart(const std::vector<SavedRun>& runs, const std::vector<Series>& series, double tolerance_percent);
