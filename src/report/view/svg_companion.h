// The companions' panels of the chart: a latency panel and a bandwidth
// panel, block size on a base-2 axis against a logarithmic axis of ns or
// MiB/s. Pure: returns SVG text, no file.
#pragma once

#include <string>
#include <vector>

#include "report/model/companion_comparison.h"

// The chart of `chart` (vantrel's, or empty when no input is vantrel's) with
// a panel per companion below it: each series' curve per page mode or
// operation, the machine's cache sizes marked, and each level's figure as a
// named line over the blocks it counts.
std::string svg_companion_chart(const std::string& chart, const std::vector<CompanionComparison>& companions);

// Ticks of a logarithmic axis: 1, 2 and 5 times each power of ten from the
// one at or below `lowest` to the one at or above `highest`.
struct LogTicks {
    double bottom = 1; // a power of ten
    double top = 10; // a power of ten above it
    std::vector<double> values; // ascending, from bottom to top
};
LogTicks log_ticks(double lowest, double highest);
