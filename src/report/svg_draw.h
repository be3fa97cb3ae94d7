// The pieces every panel of the chart is drawn with: colours, the rate axis,
// error bars, marks and their labels. Pure: each appends SVG text, no file.
#pragma once

#include <cstddef>
#include <string>

#include "report/clock_units.h"
#include "report/svg_axes.h"
#include "report/svg_labels.h"

// The chart's font sizes and the height of one row of mark labels.
inline constexpr double tick_font_size = 10;
inline constexpr double mark_font_size = 10;
inline constexpr double mark_row_height = 12;

// Colours told apart with the common kinds of colour blindness.
const char* series_colour(std::size_t index);

// printf into the end of `out`, of any length.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The rectangle rates are drawn in.
struct PlotBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// 0 at the box's bottom, ticks.top at its top; above clear_top only the
// labels of marks are drawn.
struct RateAxis {
    PlotBox box;
    RateTicks ticks;
    double clear_top = 0;
};

// Ticks that leave `reserved_top` pixels of the box above `highest_mb_per_s`,
// for the rows of mark labels, so that no label is drawn across a curve.
RateAxis rate_axis(const PlotBox& box, double highest_mb_per_s, double reserved_top);

double rate_y(const RateAxis& axis, double rate_mb_per_s);

// Grid lines, tick labels, the frame and the axis title.
void draw_rate_axis(std::string& out, const RateAxis& axis);
void draw_panel_title(std::string& out, double x, double baseline, const std::string& title);

// A rate's interval at x: a whisker from low to high with a cap at each
// end. A high end beyond clear_top (a run of one unit has none) is drawn
// open, without its cap, up to clear_top.
void draw_error_bar(std::string& out, const RateAxis& axis, double x, const RateBounds& bounds, const char* colour);

// The spread of a series of repeats, minimum to maximum, as a pale band.
void draw_spread(std::string& out, const RateAxis& axis, double x, double minimum_mb_per_s, double maximum_mb_per_s,
                 const char* colour);

// "Inf" or "NaN" written at the foot of the plot, where no height can show
// it; `stack` lifts the words of later series above the earlier ones.
void draw_non_finite(std::string& out, const RateAxis& axis, const std::string& text, double x, std::size_t stack,
                     const char* colour);

// A vertical line across the plot: `dashes` is an SVG dash pattern.
void draw_mark_line(std::string& out, const RateAxis& axis, const char* kind, double x, const char* dashes,
                    const char* colour);

// A mark's label in its row at the top of the plot, on a white halo.
void draw_mark_label(std::string& out, const RateAxis& axis, const char* kind, const LabelSpot& spot,
                     const std::string& text, const char* colour);
