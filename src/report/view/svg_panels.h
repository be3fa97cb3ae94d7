// The panels of the chart: a block sweep as curves over a base-2 axis with
// its step-downs and cache sizes marked, and the kernels as grouped bars.
// Views of the comparison: they place its figures and compute none.
#pragma once

#include <string>

#include "report/model/comparison.h"

inline constexpr double sweep_panel_width = 600;
// Left of a plot, the rate ticks and the axis title; right of it, room for
// half of the last block size's label, centred on the frame.
inline constexpr double plot_margin_left = 62;
inline constexpr double plot_margin_right = 26;
inline constexpr double sweep_panel_height = 262;
inline constexpr double kernel_panel_height = 236;

// One sweep (benchmark and operation) in the panel whose top left corner
// is (panel_left, panel_top): each series' curve through its rates with
// their error bars, its step-downs, and each machine's cache sizes.
void draw_sweep_panel(std::string& out, double panel_left, double panel_top, const Comparison& comparison,
                      Benchmark benchmark, Operation operation);

// Every kernel row of FIXflow and REALflow, a bar per series in each, with
// its error bar, across `panel_width`.
void draw_kernel_panel(std::string& out, double panel_top, double panel_width, const Comparison& comparison);

// "L1d 48 Kb", "L2 1280 Kb": how a cache level is named on the chart.
std::string cache_text(const Cache& cache);
