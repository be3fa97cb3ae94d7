// Layout pieces of the chart: colours, the rate axis, error bars, marks and
// labels. It draws only what it is given and never rescales a rate.
#include "report/view/svg_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>

#include "report/read/text.h"
#include "report/view/xml_text.h"
#include "support/text.h"

namespace {

constexpr double heading_baseline = 22;
constexpr double heading_font_size = 16;
constexpr double note_font_size = 11;
constexpr double panel_title_font_size = 13;
// The rate axis's tick labels end left of the frame, centred on their line;
// its title stands further left, turned upwards.
constexpr double tick_label_gap = 5;
constexpr double tick_label_drop = 3.5;
constexpr double axis_title_offset = 48;
constexpr double axis_title_font_size = 11;
// An open error bar ends in an arrowhead this tall.
constexpr double arrowhead_height = 5;
// "Inf" and "NaN": inside the frame by this much, their baseline above the foot.
constexpr double non_finite_inset = 2;
constexpr double non_finite_rise = 4;
// A row of mark labels: its top below the row above, the text's baseline in it.
constexpr double mark_row_gap = 1;
constexpr double mark_label_baseline = 9;

} // namespace

const char* series_colour(std::size_t index)
{
    static constexpr std::array<const char*, 7> colours{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                        "#E69F00", "#56B4E9", "#000000"};
    // Colours repeat from the eighth series on: index 7 gets the colour of index 0.
    return colours[index % colours.size()];
}

void append(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted in full before `out` grows. Nothing is escaped here, so callers pass
    // free text through xml_text first; the temporary string behind its c_str() lives until the
    // call's full expression ends.
    out += format_list(format, arguments);
    va_end(arguments);
}

bool starts_a_chart(std::string_view head)
{
    // substr cuts at the end of a shorter head, so a short or empty one is simply not a chart. The
    // marker has to lie wholly within the limit: draw_document_head puts 39 bytes before its 60,
    // so it ends at byte 99 of 256.
    return head.substr(0, chart_marker_bytes).find(chart_marker) != std::string_view::npos;
}

void draw_document_head(std::string& out, double width, double height, const char* title)
{
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The marker is a string_view, which carries no promise of a terminating null, so it is
    // appended directly and not through a %s. It must stay this near the start for starts_a_chart
    // to find it.
    out.append(chart_marker).append("\n");
    // The element is left open, and the caller writes the closing tag after its last piece. The
    // viewBox equals the size, so one unit of a coordinate is one pixel.
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
           width, height, width, height);
    // The title is written as it is, so it must already be valid XML text.
    append(out, "<title>%s</title>\n", title);
    // SVG paints in document order, so the background has to come before whatever is to be seen on
    // it.
    append(out, "<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width, height);
}

void draw_heading(std::string& out, double left, const std::string& heading, const std::vector<std::string>& notes,
                  double notes_top, double note_row_height)
{
    append(out, "<text x=\"%.0f\" y=\"%g\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n", left, heading_baseline,
           heading_font_size, xml_text(heading).c_str());
    for (std::size_t index = 0; index < notes.size(); ++index) {
        // Notes are baselines, not tops: from 38 with rows of 13, three notes sit at 38, 51 and
        // 64.
        append(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\" font-size=\"%g\" fill=\"#444444\">%s</text>\n", left,
               notes_top + note_row_height * static_cast<double>(index), note_font_size,
               xml_text(notes[index]).c_str());
    }
}

RateAxis rate_axis(const PlotBox& box, double highest_mb_per_s, double reserved_top)
{
    // The rates keep at least a quarter of the plot, however many rows of
    // labels there are.
    constexpr double least_share_for_rates = 0.25;
    const double usable = std::max(box.height - reserved_top, box.height * least_share_for_rates);
    // Asking for ticks up to a larger rate pushes the curves down. In a box 400 high with 36
    // reserved, 364 are usable, so a highest rate of 1000 asks for 1000 * 400 / 364, about 1099,
    // and clear_top lies 36 below the box's top. With 380 reserved the quarter applies: 100
    // usable, 4000 asked for, and clear_top 300 down.
    return {box, rate_ticks(highest_mb_per_s * box.height / usable), box.top + box.height - usable};
}

double rate_y(const RateAxis& axis, double rate_mb_per_s)
{
    // SVG's y grows downwards, hence the subtraction: in a box at top 50 and 200 high, a rate of
    // 250 on an axis to 1000 gives 50 + 200 - 50 = 200. The result is not clamped; a rate over the
    // top tick lands above the box, which draw_error_bar relies on to find an open end.
    return axis.box.top + axis.box.height - rate_mb_per_s / axis.ticks.top_mb_per_s * axis.box.height;
}

void draw_rate_axis(std::string& out, const RateAxis& axis)
{
    const PlotBox& box = axis.box;
    // Rounding guards against a quotient just under a whole number: 0.3 / 0.1 is
    // 2.9999999999999996 in doubles, and a plain cast would drop the top tick.
    const auto tick_count = static_cast<int>(std::lround(axis.ticks.top_mb_per_s / axis.ticks.step_mb_per_s));
    for (int index = 0; index <= tick_count; ++index) {
        const double tick = index * axis.ticks.step_mb_per_s;
        const double y = rate_y(axis, tick);
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>\n",
               box.left, y, box.left + box.width, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"end\">%s</text>\n",
               box.left - tick_label_gap, y + tick_label_drop, tick_font_size,
               fixed_text(tick, axis.ticks.decimals).c_str());
    }
    append(out,
           "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
           "stroke=\"#444444\"/>\n",
           box.left, box.top, box.width, box.height);
    const double middle = box.top + box.height / 2;
    const double x = box.left - axis_title_offset;
    // The rotation turns about the text's own anchor point, so the title stays centred on the
    // middle of the frame.
    append(out,
           "<text class=\"axis-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\" "
           "transform=\"rotate(-90 %.1f %.1f)\">rate (MiB/s)</text>\n",
           x, middle, axis_title_font_size, x, middle);
}

void draw_panel_title(std::string& out, double x, double baseline, const std::string& title)
{
    append(out, "<text class=\"panel-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n",
           x, baseline, panel_title_font_size, xml_text(title).c_str());
}

void draw_error_bar(std::string& out, const RateAxis& axis, double x, const RateBounds& bounds, double open_top,
                    const char* colour)
{
    const double low = rate_y(axis, bounds.low_mb_per_s);
    // A smaller y is higher up, so "less than clear_top" means the end would reach into the rows
    // of labels. An infinite or NaN bound is caught first and gets no height of its own.
    const bool open = !std::isfinite(bounds.high_mb_per_s) || rate_y(axis, bounds.high_mb_per_s) < axis.clear_top;
    const double high = open ? open_top : rate_y(axis, bounds.high_mb_per_s);
    std::string ends;
    constexpr double cap = error_bar_cap_half_width;
    // Each M starts a new subpath, so the whisker and both its ends fit in one path element.
    append(ends, "M%.1f %.1fL%.1f %.1f", x - cap, low, x + cap, low);
    if (open) {
        // The tip is at `high` and the wings hang below it: at x 100 and high 40 the line runs
        // 97,45 to 100,40 to 103,45.
        append(ends, "M%.1f %.1fL%.1f %.1fL%.1f %.1f", x - cap, high + arrowhead_height, x, high, x + cap,
               high + arrowhead_height);
    } else {
        append(ends, "M%.1f %.1fL%.1f %.1f", x - cap, high, x + cap, high);
    }
    append(out,
           "<path class=\"error-bar\" d=\"M%.1f %.1fL%.1f %.1f%s\" fill=\"none\" stroke=\"%s\" "
           "stroke-width=\"1\"/>\n",
           x, low, x, high, ends.c_str(), colour);
}

void draw_spread(std::string& out, const RateAxis& axis, double x, double minimum_mb_per_s, double maximum_mb_per_s,
                 const char* colour, std::optional<std::size_t> pattern_series)
{
    // The maximum has the smaller y and so gives the rectangle's top. The minimum must not exceed
    // the maximum, or the height turns negative; equal rates give height 0, which SVG does not
    // render.
    const double top = rate_y(axis, maximum_mb_per_s);
    const double height = rate_y(axis, minimum_mb_per_s) - top;
    if (!pattern_series) {
        append(out,
               "<rect class=\"spread\" x=\"%.1f\" y=\"%.1f\" width=\"%g\" height=\"%.1f\" fill=\"%s\" "
               "fill-opacity=\"0.3\"/>\n",
               x - pale_spread_half_width, top, 2 * pale_spread_half_width, height, colour);
        return;
    }
    // The fill refers to an id that draw_spread_patterns writes, so the same chart needs those
    // patterns for more series than this index.
    append(out,
           "<rect class=\"spread\" x=\"%.1f\" y=\"%.1f\" width=\"%g\" height=\"%.1f\" fill=\"url(#spread-%zu)\" "
           "stroke=\"%s\" stroke-width=\"0.8\"/>\n",
           x - outlined_spread_half_width, top, 2 * outlined_spread_half_width, height, *pattern_series, colour);
}

void draw_spread_patterns(std::string& out, std::size_t series_count)
{
    // Hatching of 4-pixel tiles: the strokes leave each tile at one corner
    // and come in at the opposite one, so the tiles join into lines.
    static constexpr std::array<const char*, 4> strokes{"", "M0 4L4 0M-1 1L1 -1M3 5L5 3", "M0 0L4 4M-1 3L1 5M3 -1L5 1",
                                                        "M0 2L4 2"};
    for (std::size_t index = 0; index < series_count; ++index) {
        const char* colour = series_colour(index);
        // Four hatchings against seven colours: series 7 has the colour of series 0 but hatching
        // 3, and a pair of both comes back only after 28 series.
        const char* stroke = strokes[index % strokes.size()];
        append(out,
               "<pattern id=\"spread-%zu\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
               "<rect width=\"4\" height=\"4\" fill=\"%s\" fill-opacity=\"%s\"/>",
               index, colour, *stroke == '\0' ? "0.3" : "0.1");
        // The first hatching is empty: its tile is a plain fill at 0.3, while the hatched ones get
        // a paler 0.1 so that their strokes stand out.
        if (*stroke != '\0') {
            append(out, "<path d=\"%s\" stroke=\"%s\" stroke-width=\"1\" stroke-opacity=\"0.8\"/>", stroke, colour);
        }
        append(out, "</pattern>\n");
    }
}

void draw_non_finite(std::string& out, const RateAxis& axis, const std::string& text, double x, std::size_t stack,
                     const char* colour)
{
    // At the first or the last block size the word is kept inside the frame.
    const double half_width = text_width(text, non_finite_font_size) / 2;
    const char* anchor = "middle";
    // The anchor changes along with x. With the frame's left at 100 and a word 20 wide at x 105,
    // the word would start at 95, so it is set to start at 102 instead.
    if (x - half_width < axis.box.left + non_finite_inset) {
        anchor = "start";
        x = axis.box.left + non_finite_inset;
    } else if (x + half_width > axis.box.left + axis.box.width - non_finite_inset) {
        anchor = "end";
        x = axis.box.left + axis.box.width - non_finite_inset;
    }
    // The words stack upwards from the foot: stack 0 has its baseline 4 above it, stack 2 has it
    // 24 above.
    append(out,
           "<text class=\"non-finite\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"%s\" "
           "fill=\"%s\">%s</text>\n",
           x, axis.box.top + axis.box.height - non_finite_rise - non_finite_row_height * static_cast<double>(stack),
           non_finite_font_size, anchor, colour, xml_text(text).c_str());
}

void draw_mark_line(std::string& out, const RateAxis& axis, const char* kind, double x, double top, const char* dashes,
                    const char* colour)
{
    append(out,
           "<line class=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
           "stroke-dasharray=\"%s\"/>\n",
           kind, x, top, x, axis.box.top + axis.box.height, colour, dashes);
}

double mark_row_top(const RateAxis& axis, int row)
{
    // Rows count from 0 downwards, so passing the number of rows taken gives the height just below
    // them: two rows of 12 and the gap make 25 under the box's top.
    return axis.box.top + mark_row_height * row + mark_row_gap;
}

void draw_mark_label(std::string& out, const RateAxis& axis, const char* kind, const LabelSpot& spot,
                     const std::string& text, const char* colour)
{
    // The paint order draws the wide white stroke first and the fill over it; in the default order
    // the halo would cover the letters. The text starts at spot.left, and in row 1 its baseline is
    // 12 + 1 + 9 = 22 below the box's top.
    append(out,
           "<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" stroke=\"#ffffff\" stroke-width=\"3\" "
           "paint-order=\"stroke\" fill=\"%s\">%s</text>\n",
           kind, spot.left, mark_row_top(axis, spot.row) + mark_label_baseline, mark_font_size, colour,
           xml_text(text).c_str());
}
