// The chart: for each block sweep, rate against block size on a base-2 axis
// with a curve per series, its error bars, step-downs and cache sizes, and
// the kernels as grouped bars. Pure: returns a whole SVG document, no file.
#pragma once

#include <string>
#include <string_view>

#include "report/comparison.h"

// A view of the comparison: every rate, bound, step and name comes from it
// as it is; the chart only places them. A series of repeats is drawn by its
// medians with a band from minimum to maximum.
std::string svg_chart(const Comparison& comparison);

// The comment on the second line of every chart, after the XML declaration:
// it tells a file that vantrel-report wrote, and so may write again, from
// one it must not replace.
inline constexpr std::string_view chart_marker = "<!-- a chart of vantrel-report, which may write it again -->";

// Whether `head`, the start of a file, is the start of a chart: the marker
// within its first chart_marker_bytes.
inline constexpr std::size_t chart_marker_bytes = 256;
bool starts_a_chart(std::string_view head);
