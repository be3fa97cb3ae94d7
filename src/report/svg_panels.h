// The panels of the chart: a block sweep as curves over a base-2 axis with
// its step-downs marked, and the kernels as grouped bars. Pure text output.
#pragma once

#include <string>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"

// One sweep (benchmark and operation), its top edge at panel_top; the
// step-downs come from the same plateaus as the text summary.
void draw_sweep_panel(std::string& out, double panel_top, const std::vector<SavedRun>& runs,
                      const std::vector<Series>& series, Benchmark benchmark, Operation operation,
                      double tolerance_percent);

// Every kernel row of FIXflow and REALflow, a bar per series in each.
void draw_kernel_panel(std::string& out, double panel_top, const std::vector<SavedRun>& runs,
                       const std::vector<Series>& series);
