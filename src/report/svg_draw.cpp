// Layout pieces of the chart: colours, the rate axis, whiskers and the marks
// for Inf and NaN. It draws only what it is given and never rescales a rate.
#include "report/svg_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "report/text.h"
#include "report/xml_text.h"

// Turns rates into heights and appends the shared parts of a panel as SVG text: grid and tick
// labels, frame, titles, whiskers and the words for rates that have no height. The output goes
// through append, which formats into the end of the caller's string, so the order of calls is the
// order of painting. Everything placed by a rate goes through rate_y, which keeps ticks and data
// on one scale. The row and maximum helpers gather what a panel needs before that scale can be
// chosen. Colours repeat after seven series, index 7 getting the first again.
const char* series_colour(std::size_t index)
{
    static constexpr std::array<const char*, 7> colours{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                        "#E69F00", "#56B4E9", "#000000"};
    return colours[index % colours.size()];
}

void append(std::string& out, const char* format, ...)
{
    // Once to measure, once to write: a name or a path may be of any length.
    va_list arguments;
    // The first vsnprintf uses up the argument list, so it is started again before the second
    // pass.
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // Covers both a formatting error, which is negative, and an empty result; either way `out`
    // stays as it was.
    if (length <= 0) {
        return;
    }
    // One more than the length, because vsnprintf also writes a terminating zero. The pop_back
    // below removes it, or it would end up inside the document.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.pop_back();
    out += text;
}

double rate_y(const RateAxis& axis, double rate_mb_per_s)
{
    // SVG's y grows downwards, so a higher rate is subtracted from the bottom. With a top of 800,
    // a rate of 200 lies a quarter of the plot height up. Nothing is clamped: the rate must be
    // finite and no higher than the top to stay in the frame.
    return axis.bottom - rate_mb_per_s / axis.ticks.top_mb_per_s * plot_height;
}

void draw_rate_axis(std::string& out, const RateAxis& axis)
{
    const double top = axis.bottom - plot_height;
    // The top is a whole multiple of the step, but the quotient may come out a hair below it;
    // rounding keeps the last tick where truncating would drop it. A top of 800 and a step of 200
    // give 4, so five ticks counting 0.
    const auto tick_count = static_cast<int>(std::lround(axis.ticks.top_mb_per_s / axis.ticks.step_mb_per_s));
    for (int index = 0; index <= tick_count; ++index) {
        // Multiplied out afresh for each tick, so that rounding errors do not add up along the
        // axis.
        const double tick = index * axis.ticks.step_mb_per_s;
        const double y = rate_y(axis, tick);
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
               plot_left, y, plot_right, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%s</text>\n", plot_left - 6,
               y + 4, fixed_text(tick, axis.ticks.decimals).c_str());
    }
    // Drawn after the grid so that its border covers the grid lines at 0 and at the top.
    append(out,
           "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
           "stroke=\"#444444\"/>\n",
           plot_left, top, plot_width, plot_height);
    const double middle = axis.bottom - plot_height / 2;
    // The rotation is about the text's own anchor, which is why the same point is given twice;
    // about the origin it would swing the title away from the plot.
    append(out,
           "<text class=\"axis-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\" "
           "transform=\"rotate(-90 %.1f %.1f)\">rate (Mb/s)</text>\n",
           plot_left - 62, middle, plot_left - 62, middle);
}

void draw_panel_title(std::string& out, double panel_top, const std::string& title)
{
    append(out, "<text class=\"panel-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
           plot_left, panel_top + 22, xml_text(title).c_str());
}

std::vector<RowKey> rows_of(const std::vector<SavedRun>& runs, bool sweep, Benchmark benchmark, Operation operation)
{
    std::vector<RowKey> rows;
    for (const RowKey& key : union_rows(runs)) {
        if (sweep ? key.benchmark == benchmark && key.operation == operation : !is_sweep(key.benchmark)) {
            rows.push_back(key);
        }
    }
    return rows;
}

double highest_rate(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                    const std::vector<RowKey>& rows)
{
    // Stays 0 when there is no finite rate, which rate_ticks answers with an axis from 0 to 1.
    double highest = 0;
    for (const Series& one : series) {
        for (const RowKey& key : rows) {
            const Summary summary = summarize(runs, one, key);
            if (summary.finite_count != 0) {
                highest = std::max(highest, summary.maximum_mb_per_s);
            }
        }
    }
    return highest;
}

void draw_whisker(std::string& out, const RateAxis& axis, const Summary& summary, double x, const char* colour)
{
    append(out, "<line class=\"whisker\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", x,
           rate_y(axis, summary.minimum_mb_per_s), x, rate_y(axis, summary.maximum_mb_per_s), colour);
}

void draw_non_finite(std::string& out, const RateAxis& axis, double rate_mb_per_s, double x, const char* colour)
{
    // Inf and NaN would give rate_y no usable position, so the word stands just above the foot of
    // the plot instead.
    append(out,
           "<text class=\"non-finite\" x=\"%.1f\" y=\"%.1f\" font-size=\"9\" text-anchor=\"middle\" "
           "fill=\"%s\">%s</text>\n",
           x, axis.bottom - 4, colour, rate_text(rate_mb_per_s).c_str());
}
