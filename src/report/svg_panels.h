// The panels of the chart: a block sweep as curves over a base-2 axis with
// its step-downs and cache sizes marked, and the kernels as grouped bars.
// Pure text output.
#pragma once

#include <string>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"

inline constexpr double sweep_panel_width = 600;
// Left of a plot, the rate ticks and the axis title; right of it, room for
// half of the last block size's label, centred on the frame.
inline constexpr double plot_margin_left = 62;
inline constexpr double plot_margin_right = 26;
inline constexpr double sweep_panel_height = 262;
inline constexpr double kernel_panel_height = 236;

// One sweep (benchmark and operation) in the panel whose top left corner
// is (panel_left, panel_top).
void draw_sweep_panel(std::string& out, double panel_left, double panel_top, const std::vector<SavedRun>& runs,
                      const std::vector<Series>& series, Benchmark benchmark, Operation operation,
                      double tolerance_percent);

// Every kernel row of FIXflow and REALflow, a bar per series in each, across
// `panel_width`.
void draw_kernel_panel(std::string& out, double panel_top, double panel_width, const std::vector<SavedRun>& runs,
                       const std::vector<Series>& series);
