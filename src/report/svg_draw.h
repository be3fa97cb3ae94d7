// The pieces every panel of the chart is drawn with: layout, colours, the
// rate axis and marks. Pure: each appends SVG text and writes no file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"
#include "report/svg_axes.h"

inline constexpr double chart_width = 960;
inline constexpr double plot_left = 84;
inline constexpr double plot_right = chart_width - 28;
inline constexpr double plot_width = plot_right - plot_left;
inline constexpr double plot_height = 230;
inline constexpr double panel_height = 340; // title, plot, tick labels and axis title
inline constexpr double title_height = 36; // from the panel's top to the plot's
inline constexpr double legend_row_height = 20;

// Colours told apart with the common kinds of colour blindness.
const char* series_colour(std::size_t index);

// printf into the end of `out`, of any length.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A rate axis from 0 at `bottom` up to ticks.top at `bottom - plot_height`.
struct RateAxis {
    double bottom = 0;
    RateTicks ticks;
};

double rate_y(const RateAxis& axis, double rate_mb_per_s);

// Grid lines, tick labels, the frame and the axis title.
void draw_rate_axis(std::string& out, const RateAxis& axis);
void draw_panel_title(std::string& out, double panel_top, const std::string& title);

// From a series' minimum to its maximum, at x.
void draw_whisker(std::string& out, const RateAxis& axis, const Summary& summary, double x, const char* colour);

// Inf or NaN written at the foot of the plot, where no height can show it.
void draw_non_finite(std::string& out, const RateAxis& axis, double rate_mb_per_s, double x, const char* colour);

// The rows of one sweep, or with `sweep` false of every kernel, in vantrel's order.
std::vector<RowKey> rows_of(const std::vector<SavedRun>& runs, bool sweep, Benchmark benchmark, Operation operation);

// The highest finite rate any series reaches on these rows, maxima included.
double highest_rate(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                    const std::vector<RowKey>& rows);
