// The pieces every panel of the chart is drawn with: colours, the rate axis,
// error bars, marks and their labels. Pure: each appends SVG text, no file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/read/clock_units.h"
#include "report/view/svg_axes.h"
#include "report/view/svg_labels.h"

// The chart's font sizes and the height of one row of mark labels.
inline constexpr double tick_font_size = 10;
inline constexpr double mark_font_size = 10;
inline constexpr double mark_row_height = 12;
// "Inf" and "NaN" at the foot of a plot, stacked a row apart.
inline constexpr double non_finite_font_size = 9;
inline constexpr double non_finite_row_height = 10;
// An error bar's caps reach this far either side of its whisker.
inline constexpr double error_bar_cap_half_width = 3;
// A spread band reaches this far either side of its block size: the pale
// band of a kernel's bar a little less, the outlined band of a sweep this.
inline constexpr double pale_spread_half_width = 3.5;
inline constexpr double outlined_spread_half_width = 4;

// Colours told apart with the common kinds of colour blindness.
const char* series_colour(std::size_t index);

// printf into the end of `out`, of any length (support/text.h formats it).
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The comment on the second line of every chart, after the XML declaration:
// it tells a file that vantrel-report wrote, and so may write again, from
// one it must not replace.
inline constexpr std::string_view chart_marker = "<!-- a chart of vantrel-report, which may write it again -->";

// Whether `head`, the start of a file, is the start of a chart: the marker
// within its first chart_marker_bytes.
inline constexpr std::size_t chart_marker_bytes = 256;
bool starts_a_chart(std::string_view head);

// The start of every chart: the XML declaration, chart_marker, the <svg>
// element of `width` by `height` pixels, its title and a white background.
void draw_document_head(std::string& out, double width, double height, const char* title);

// The chart's heading in bold at `left`, and under it a line for each note
// from `notes_top`, `note_row_height` apart.
void draw_heading(std::string& out, double left, const std::string& heading, const std::vector<std::string>& notes,
                  double notes_top, double note_row_height);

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
// open: up to `open_top`, ending in an arrowhead.
void draw_error_bar(std::string& out, const RateAxis& axis, double x, const RateBounds& bounds, double open_top,
                    const char* colour);

// The spread of a series of repeats, minimum to maximum, as a band. In a
// sweep, where the bands of several series overlap at one block size, each
// is outlined in its series' colour and filled with the series' own pattern
// (`pattern_series`); otherwise it is a pale band of `colour`.
void draw_spread(std::string& out, const RateAxis& axis, double x, double minimum_mb_per_s, double maximum_mb_per_s,
                 const char* colour, std::optional<std::size_t> pattern_series);

// The fill patterns of draw_spread, one per series, for the chart's <defs>:
// pale solid, hatched one way, the other way, and across, in turn.
void draw_spread_patterns(std::string& out, std::size_t series_count);

// "Inf" or "NaN" written at the foot of the plot, where no height can show
// it; `stack` lifts the words of later series above the earlier ones.
void draw_non_finite(std::string& out, const RateAxis& axis, const std::string& text, double x, std::size_t stack,
                     const char* colour);

// A vertical line from `top` to the plot's bottom: `dashes` is an SVG dash
// pattern.
void draw_mark_line(std::string& out, const RateAxis& axis, const char* kind, double x, double top, const char* dashes,
                    const char* colour);

// The top of a row of mark labels, and the height below every row taken.
double mark_row_top(const RateAxis& axis, int row);

// A mark's label in its row at the top of the plot, on a white halo.
void draw_mark_label(std::string& out, const RateAxis& axis, const char* kind, const LabelSpot& spot,
                     const std::string& text, const char* colour);
