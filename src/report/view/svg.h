// The chart: for each block sweep, rate against block size on a base-2 axis
// with a curve per series, its error bars, step-downs and cache sizes, and
// the kernels as grouped bars. Pure: returns a whole SVG document, no file.
#pragma once

#include <string>

#include "report/model/comparison.h"

// A view of the comparison: every rate, bound, step and name comes from it
// as it is; the chart only places them. A series of repeats is drawn by its
// medians with a band from minimum to maximum.
std::string svg_chart(const Comparison& comparison);
