// Drawing the latency and bandwidth panels. It places the comparison's
// figures as they are, on a logarithmic axis; it never rescales a value.
#include "report/view/svg_companion.h"

#include <algorithm>
#include <cmath>

#include "report/read/text.h"
#include "report/view/svg_draw.h"
#include "report/view/xml_text.h"

namespace {

// Sizes are SVG user units local to a panel, whose group is shifted down by its top. The plot
// spans x 80 to 780 and y 56 to 376; moving plot_left or plot_top moves the legend, labels and
// captions derived from them.
constexpr double panel_width = 1000;
// The least height of a panel that draws a plot: both panel functions return more when their
// captions or legend rows need it.
constexpr double panel_height = 440;
constexpr double plot_left = 80;
constexpr double plot_top = 56;
constexpr double plot_width = 700;
constexpr double plot_height = 320;
// Works out to 800, which leaves 200 units of the panel's width for the dash sample and its text.
constexpr double legend_left = plot_left + plot_width + 20;
constexpr double legend_row_height = 16;
constexpr double title_baseline = 28;
constexpr double caption_row_height = 14;
constexpr double line_width = 1.8;
// Below the plot: the block or core labels' baseline, the axis title's, and
// the caption's first line.
constexpr double tick_label_drop = 14;
constexpr double axis_title_drop = 32;
constexpr double caption_drop = 52;
// Left of the plot: the value labels' right end, and the axis title's centre.
constexpr double value_label_gap = 6;
constexpr double value_title_left = 52;
constexpr double axis_font_size = 11;
constexpr double title_font_size = 14;
constexpr double saturation_ring_radius = 6;
constexpr double level_line_width = 5;
constexpr double point_radius = 2.5;
// Room a cache's name takes right of its line.
constexpr double cache_label_room = 90;
// Most block labels on the axis; more are thinned to every second, fourth ...
constexpr std::size_t most_block_labels = 12;
// The kinds of one program drawn apart by their dashes.
constexpr const char* kind_dashes[] = {"", "6 3", "2 3", "8 3 2 3", "1 2"};

const char* dashes_of(std::size_t kind)
{
    // Wraps after five patterns, so index 5 is solid again and index 7 gives "2 3". The scaling
    // panel passes a series index here instead of a kind.
    return kind_dashes[kind % std::size(kind_dashes)];
}

double log_y(const LogTicks& ticks, double value)
{
    // The value's share of the axis, measured in logarithms: with a bottom of 1 and a top of 100,
    // a value of 10 gives 0.5. It needs a positive value and a top above the bottom, which
    // log_ticks ensures; equal ends would divide by zero.
    const double share
        = (std::log10(value) - std::log10(ticks.bottom)) / (std::log10(ticks.top) - std::log10(ticks.bottom));
    // SVG's y grows downwards, so the share is turned over: the bottom tick lands at 376, the top
    // tick at 56 and a share of 0.5 at 216.
    return plot_top + plot_height * (1 - share);
}

std::string tick_text(double value)
{
    if (value >= 1) {
        return fixed_text(value, 0);
    }
    // As many decimals as the first significant digit needs, which is enough for 1-2-5 ticks: 0.5
    // has a negated logarithm of 0.3 and gets one decimal, 0.02 has 1.7 and gets two.
    return fixed_text(value, static_cast<int>(std::ceil(-std::log10(value))));
}

std::pair<double, double> value_range(const CompanionComparison& comparison)
{
    // With no usable figure the result stays at infinity and 0, so a caller must test the highest
    // for being above 0 before it passes the pair to log_ticks.
    double lowest = HUGE_VAL;
    double highest = 0;
    for (const CompanionSeries& series : comparison.series) {
        for (const CompanionFigure& figure : series.figures) {
            // A median of zero or below has no place on a logarithmic axis, and one infinite value
            // would stretch the axis without end. draw_series skips figures by the same test, so
            // what it draws as a curve lies within this range.
            if (figure.present_count != 0 && figure.median > 0 && std::isfinite(figure.median)) {
                lowest = std::min(lowest, figure.median);
                highest = std::max(highest, figure.median);
            }
        }
    }
    return {lowest, highest};
}

void draw_block_axis(std::string& out, const BlockAxis& axis, std::uint32_t first_kb, std::uint32_t last_kb)
{
    std::size_t count = 0;
    // Counted in 64 bits, as doubling a 32-bit size near its limit would wrap to a small number
    // and the loop would not end. first_kb must be above zero for the same reason: zero doubled
    // stays zero.
    for (std::uint64_t block = first_kb; block <= last_kb; block *= 2) {
        ++count;
    }
    std::size_t every = 1;
    // Doubles the stride until the labels fit: 20 block sizes give 20, then 10, so the stride is 2
    // and the first, third, fifth and so on are labelled. A stride that is a power of two keeps
    // equal spacing on the base-2 axis.
    while (count / every > most_block_labels) {
        every *= 2;
    }
    std::size_t index = 0;
    for (std::uint64_t block = first_kb; block <= last_kb; block *= 2, ++index) {
        const double x = block_x(axis, static_cast<double>(block));
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eeeeee\"/>\n", x, plot_top, x,
               plot_top + plot_height);
        // Thinning affects the text alone; the grid line above is drawn for each doubling.
        if (index % every == 0) {
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%llu</text>\n", x,
                   plot_top + plot_height + tick_label_drop, tick_font_size, static_cast<unsigned long long>(block));
        }
    }
    append(out,
           "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">block size (KiB, base-2 axis)</text>\n",
           plot_left + plot_width / 2, plot_top + plot_height + axis_title_drop, axis_font_size);
}

void draw_value_axis(std::string& out, const LogTicks& ticks, const std::string& title)
{
    for (const double value : ticks.values) {
        const double y = log_y(ticks, value);
        // A power of ten has a whole logarithm, but the floating-point result can miss it by a
        // hair, hence the tolerance. These lines get the darker grey so that decades stand out
        // from the 2 and 5 steps.
        const bool decade = std::abs(std::log10(value) - std::round(std::log10(value))) < 1e-9;
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", plot_left, y,
               plot_left + plot_width, y, decade ? "#cccccc" : "#eeeeee");
        // The y of SVG text is its baseline, so it is lowered by 3 to centre the digits on their
        // grid line.
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"end\">%s</text>\n",
               plot_left - value_label_gap, y + 3, tick_font_size, tick_text(value).c_str());
    }
    // Drawn after the grid lines, as later SVG elements paint over earlier ones and the frame
    // should stay unbroken.
    append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#333333\"/>\n",
           plot_left, plot_top, plot_width, plot_height);
    // The rotation is about the text's own anchor point, so the two coordinate pairs must stay
    // equal or the title swings away from the axis.
    append(out,
           "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f "
           "%.1f)\">%s</text>\n",
           plot_left - value_title_left, plot_top + plot_height / 2, axis_font_size, plot_left - value_title_left,
           plot_top + plot_height / 2, xml_text(title).c_str());
}

// Each cache of the first machine file among the series, as a dashed line
// at its size with its name.
void draw_caches(std::string& out, const CompanionComparison& comparison, const BlockAxis& axis, std::uint32_t first_kb,
                 std::uint32_t last_kb)
{
    for (const CompanionSeries& series : comparison.series) {
        // Series without a machine file are passed over; the return after the inner loop then
        // stops at the first one that has it, so caches of a second machine are not mixed in.
        if (!series.machine) {
            continue;
        }
        int row = 0;
        for (const LevelSpan& span : level_spans(*series.machine)) {
            // A span without a known size has no line to draw, and one outside the measured blocks
            // would be placed by block_x beyond the axis.
            if (!span.size_kb || *span.size_kb < first_kb || *span.size_kb > last_kb) {
                continue;
            }
            const double x = block_x(axis, static_cast<double>(*span.size_kb));
            append(out,
                   "<line class=\"cache\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888888\" "
                   "stroke-dasharray=\"4 3\"/>\n",
                   x, plot_top, x, plot_top + plot_height);
            // Named to the right of its line, or to the left near the plot's end.
            const bool near_end = x > plot_left + plot_width - cache_label_room;
            append(out,
                   "<text class=\"cache\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" fill=\"#555555\" "
                   "text-anchor=\"%s\">%s</text>\n",
                   near_end ? x - 3 : x + 3, plot_top + 12 + mark_row_height * row, mark_font_size,
                   near_end ? "end" : "start",
                   xml_text(concat({span.name, " ", std::to_string(*span.size_kb), " KiB"})).c_str());
            // Names alternate between two heights, so caches close together on the axis don't
            // write over each other. The row flips for drawn caches alone, which keeps the
            // alternation intact when a span is skipped.
            row = 1 - row;
        }
        return;
    }
}

std::string value_text(Companion program, double value)
{
    return program == Companion::latency ? concat({fixed_text(value, 2), " ns"})
                                         : concat({fixed_text(value, 0), " MiB/s"});
}

void draw_series(std::string& out, const CompanionComparison& comparison, std::size_t index, const BlockAxis& axis,
                 const LogTicks& ticks)
{
    // The series' position picks its colour and the kind's position its dashes. draw_legend and
    // the captions derive them from the same positions, so the order of series and kinds must not
    // change between these calls.
    const CompanionSeries& series = comparison.series[index];
    const char* colour = series_colour(index);
    for (std::size_t kind = 0; kind < comparison.kinds.size(); ++kind) {
        std::string points;
        std::string dots;
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            // The figures run parallel to the comparison's rows: the same index gives the block
            // size and kind that a figure belongs to.
            const CompanionFigure& figure = series.figures[row];
            // Rows of other kinds are filtered out here, so one pass per kind yields one curve. A
            // skipped figure leaves no gap: the polyline joins the points on either side of it.
            // The negated comparison also rejects a median that is not a number.
            if (comparison.rows[row].kind != comparison.kinds[kind] || figure.present_count == 0 || !(figure.median > 0)
                || !std::isfinite(figure.median)) {
                continue;
            }
            const double x = block_x(axis, comparison.rows[row].block_kb);
            const double y = log_y(ticks, figure.median);
            append(points, "%.1f,%.1f ", x, y);
            // The dots are gathered apart from the points because the polyline needs its whole
            // point list first; they are then written after it and so lie on top. The title
            // element shows the exact figure as a tooltip, where the position is rounded to a
            // tenth.
            append(dots,
                   "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"><title>%s %s %u KiB: %s</title></circle>\n", x,
                   y, point_radius, colour, series.tag.c_str(), xml_text(comparison.kinds[kind]).c_str(),
                   comparison.rows[row].block_kb, value_text(comparison.program, figure.median).c_str());
        }
        if (points.empty()) {
            continue;
        }
        append(out,
               "<polyline class=\"curve\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%g\" "
               "stroke-dasharray=\"%s\"/>\n",
               points.c_str(), colour, line_width, dashes_of(kind));
        out += dots;
    }
    // Each level's figure as a pale thick line over the blocks it counts,
    // named after the level.
    for (const CompanionLevel& level : series.levels) {
        const double y = log_y(ticks, level.value);
        const double left = block_x(axis, level.blocks_kb.front());
        // A level that counts a single block would have no length, so it gets at least 8 units,
        // and 16 with the 4 added at both ends below. The level's list of blocks must not be
        // empty, as its first and last are read.
        const double right = std::max(block_x(axis, level.blocks_kb.back()), left + 8);
        append(out,
               "<line class=\"level\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
               "stroke-opacity=\"0.35\" stroke-width=\"%g\"><title>%s %s %s</title></line>\n",
               left - 4, y, right + 4, y, colour, level_line_width, xml_text(level.span.name).c_str(),
               xml_text(level.kind).c_str(), value_text(comparison.program, level.value).c_str());
        // The first kind's figure is named, one row above the line per
        // series so that two series' names never lie on each other.
        if (level.kind == comparison.kinds.front()) {
            // The tag is needed only to tell series apart, so a lone series goes without it.
            const std::string tag = comparison.series.size() > 1 ? series.tag + " " : "";
            append(out, "<text class=\"level\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" fill=\"%s\">%s%s %s</text>\n",
                   left, y - 6 - mark_row_height * static_cast<double>(index), mark_font_size, colour, tag.c_str(),
                   xml_text(level.span.name).c_str(), value_text(comparison.program, level.value).c_str());
        }
    }
}

void draw_legend(std::string& out, const CompanionComparison& comparison)
{
    double y = plot_top + 8;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        for (std::size_t kind = 0; kind < comparison.kinds.size(); ++kind) {
            // The sample line lies 4 above the text's baseline, about the middle of the letters.
            // Colour and dashes are chosen as in draw_series, which is what makes the sample match
            // its curve.
            append(out,
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%g\" "
                   "stroke-dasharray=\"%s\"/>\n",
                   legend_left, y - 4, legend_left + 24, y - 4, series_colour(index), line_width, dashes_of(kind));
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\">%s %s</text>\n", legend_left + 30, y,
                   tick_font_size, comparison.series[index].tag.c_str(), xml_text(comparison.kinds[kind]).c_str());
            y += legend_row_height;
        }
    }
}

double cores_x(std::uint32_t most_cores, double cores)
{
    // Keeps 10 units free at both ends: with 8 cores, 1 lands at 90, 4 at about 381 and 8 at 770.
    // A lone core count goes to the middle, 430, as the formula would divide by zero. The cores
    // come as a double, so the division keeps its fraction.
    return plot_left + 10 + (plot_width - 20) * (most_cores <= 1 ? 0.5 : (cores - 1) / (most_cores - 1));
}

// The scaling panel: each level's and operation's aggregate against the
// cores that ran at once, in the kind's colour and the series' dashes, and
// where each saturates (within 5 % of its largest) ringed and named.
double draw_scaling_panel(std::string& out, const CompanionComparison& comparison, double top)
{
    // Everything up to the closing tag is placed as if the panel began at 0; the group's shift
    // puts it at its top. The returned height is what the caller adds to place the next panel.
    append(out, "<g class=\"scaling\" transform=\"translate(0 %.0f)\">\n", top);
    append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n", plot_left,
           title_baseline, title_font_size,
           "All cores at once (vantrel-bandwidth --cores): aggregate MiB/s against cores");
    std::uint32_t most_cores = 1;
    double lowest = HUGE_VAL;
    double highest = 0;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            const CompanionFigure& figure = comparison.series[index].figures[row];
            if (figure.present_count != 0 && std::isfinite(figure.median)) {
                // A row widens the axis only when some series has a figure in it, so core counts
                // that were not measured take no room.
                most_cores = std::max(most_cores, comparison.rows[row].cores);
                if (figure.median > 0) {
                    lowest = std::min(lowest, figure.median);
                }
                highest = std::max(highest, figure.median);
            }
        }
    }
    // Without a positive figure the lowest is still infinite and log_ticks could not work with it.
    // The group is closed here too, since this path skips the closing tag at the end; the panel
    // then takes 96 units.
    if (!(highest > 0)) {
        append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"%g\">no figure to draw</text>\n</g>\n", plot_left,
               plot_top + 20, axis_font_size);
        return plot_top + 40;
    }
    // Logarithmic, as the levels' aggregates lie decades apart.
    const LogTicks ticks = log_ticks(lowest, highest);
    for (std::uint32_t cores = 1; cores <= most_cores; ++cores) {
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%u</text>\n",
               cores_x(most_cores, cores), plot_top + plot_height + tick_label_drop, tick_font_size, cores);
    }
    draw_value_axis(out, ticks, "aggregate MiB/s (logarithmic)");
    append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">cores at once</text>\n",
           plot_left + plot_width / 2, plot_top + plot_height + axis_title_drop, axis_font_size);
    // One baseline shared by the curves' rows and the saturation rows, so they follow each other
    // series by series. It also decides the panel's height at the end.
    double legend_y = plot_top + 8;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const CompanionSeries& series = comparison.series[index];
        for (std::size_t kind = 0; kind < comparison.kinds.size(); ++kind) {
            std::string points;
            for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
                const CompanionFigure& figure = series.figures[row];
                if (comparison.rows[row].kind == comparison.kinds[kind] && figure.present_count != 0
                    && std::isfinite(figure.median)) {
                    append(points, "%.1f,%.1f ", cores_x(most_cores, comparison.rows[row].cores),
                           log_y(ticks, figure.median));
                }
            }
            // Skipped before the legend row is written, so a kind that this series did not measure
            // takes neither a curve nor a row.
            if (points.empty()) {
                continue;
            }
            // Colour and dashes swap roles against draw_series: here the kind picks the colour and
            // the series the dashes, so the same level or operation can be compared across series
            // by colour.
            append(out,
                   "<polyline class=\"curve\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%g\" "
                   "stroke-dasharray=\"%s\"><title>%s %s</title></polyline>\n",
                   points.c_str(), series_colour(kind), line_width, dashes_of(index), series.tag.c_str(),
                   xml_text(comparison.kinds[kind]).c_str());
            append(out,
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%g\" "
                   "stroke-dasharray=\"%s\"/>\n",
                   legend_left, legend_y - 4, legend_left + 24, legend_y - 4, series_colour(kind), line_width,
                   dashes_of(index));
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\">%s %s</text>\n", legend_left + 30, legend_y,
                   tick_font_size, series.tag.c_str(), xml_text(comparison.kinds[kind]).c_str());
            legend_y += legend_row_height;
        }
        // The saturation points come from the series' first run, while the curves are medians, so
        // with repeats a ring need not lie exactly on its curve. The series must hold at least one
        // run, and its run numbers index the comparison's runs.
        const CompanionRun& run = comparison.runs[series.series.runs.front()];
        for (const CompanionSaturation& saturation : run.saturations) {
            const auto kind = std::find(comparison.kinds.begin(), comparison.kinds.end(), saturation.kind);
            // The kind's position in the list gives the ring and its legend text the same colour
            // as that kind's curve.
            const std::size_t colour = static_cast<std::size_t>(kind - comparison.kinds.begin());
            const double x = cores_x(most_cores, saturation.cores);
            const double y = log_y(ticks, saturation.mebibytes_per_second);
            append(out,
                   "<circle class=\"saturation\" cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"none\" stroke=\"%s\" "
                   "stroke-width=\"2\"><title>%s %s saturates at %u cores</title></circle>\n",
                   x, y, saturation_ring_radius, series_colour(colour), series.tag.c_str(),
                   xml_text(saturation.kind).c_str(), saturation.cores);
            // Named in the legend, a row each: curves often saturate at the
            // same count, where labels beside the rings would lie on top of
            // one another.
            append(
                out, "<text class=\"saturation\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" fill=\"%s\">%s</text>\n",
                legend_left, legend_y, tick_font_size, series_colour(colour),
                xml_text(concat({series.tag, " ", saturation.kind, " saturates at ", std::to_string(saturation.cores)}))
                    .c_str());
            legend_y += legend_row_height;
        }
    }
    append(out, "</g>\n");
    // The legend can outgrow the plot: 23 rows need 436 and fit the usual 440, 24 rows need 452
    // and push the next panel down.
    return std::max(panel_height, legend_y - plot_top + 60);
}

// The panel at `top`; its height.
double draw_panel(std::string& out, const CompanionComparison& comparison, double top)
{
    const bool latency = comparison.program == Companion::latency;
    append(out, "<g class=\"%s\" transform=\"translate(0 %.0f)\">\n", latency ? "latency" : "bandwidth", top);
    append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n", plot_left,
           title_baseline, title_font_size,
           latency ? "How long one load waits (vantrel-latency): ns per load, lower is faster"
                   : "One core's wide bandwidth (vantrel-bandwidth): MiB/s, higher is faster");
    const auto [lowest, highest] = value_range(comparison);
    // Starts at the largest value so that the first row replaces it. The range covers all rows,
    // also those without a figure, so the axis shows the whole sweep.
    std::uint32_t first_kb = UINT32_MAX;
    std::uint32_t last_kb = 0;
    for (const CompanionRow& row : comparison.rows) {
        first_kb = std::min(first_kb, row.block_kb);
        last_kb = std::max(last_kb, row.block_kb);
    }
    // Must come before the axes are built: with no rows the block range is upside down, and with
    // no positive figure the lowest is infinite. The group is closed on this path as well.
    if (comparison.rows.empty() || !(highest > 0)) {
        append(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"%g\">no figure to draw</text>\n</g>\n", plot_left,
               plot_top + 20, axis_font_size);
        return plot_top + 40;
    }
    // Inset by 10 on both sides so that the dots of the first and last block don't sit on the
    // frame.
    const BlockAxis axis = block_axis(first_kb, last_kb, plot_left + 10, plot_width - 20);
    const LogTicks ticks = log_ticks(lowest, highest);
    // The order from here is the stacking order: grid and frame at the back, then cache lines,
    // then curves and level lines, as SVG paints later elements over earlier ones.
    draw_value_axis(out, ticks, latency ? "ns per load (logarithmic)" : "MiB/s (logarithmic)");
    draw_block_axis(out, axis, first_kb, last_kb);
    draw_caches(out, comparison, axis, first_kb, last_kb);
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        draw_series(out, comparison, index, axis, ticks);
    }
    draw_legend(out, comparison);
    double y = plot_top + plot_height + caption_drop;
    for (const CompanionSeries& series : comparison.series) {
        append(out, "<text class=\"caption\" x=\"%.0f\" y=\"%.0f\" font-size=\"%g\" fill=\"%s\">%s %s</text>\n",
               plot_left, y, axis_font_size,
               series_colour(static_cast<std::size_t>(&series - comparison.series.data())), series.tag.c_str(),
               xml_text(series.name).c_str());
        y += caption_row_height;
    }
    append(out, "</g>\n");
    // The captions start at 428 and take 14 each, so two series leave y at 456 and the panel takes
    // 462.
    return std::max(panel_height, y + 6);
}

// The width and height a chart's <svg> element gives.
std::pair<double, double> chart_size(const std::string& chart)
{
    // Reads the number after the key's first occurrence; strtod stops at the closing quote. The
    // space that begins each key keeps "stroke-width" from matching. A key that is not found gives
    // 0, so an empty chart has no size and the panels start at the very top.
    const auto number_after = [&](std::string_view key) {
        const std::size_t at = chart.find(key);
        return at == std::string::npos ? 0.0 : std::strtod(chart.c_str() + at + key.size(), nullptr);
    };
    return {number_after(" width=\""), number_after(" height=\"")};
}

} // namespace

LogTicks log_ticks(double lowest, double highest)
{
    // The 1-2-5 steps at or below the lowest figure and at or above the
    // highest, so that the plot spends no decade on nothing.
    const auto steps_around = [](double value, bool below) {
        std::vector<double> steps;
        // The power of ten at or below the value, for which the value must be positive. For 30 it
        // is 10 and the candidates are 5, 10, 20, 50, 100 and 200; the step below is then 20 and
        // the one above 50. The candidates reach past the decade on both sides in case the
        // logarithm rounds across a whole number.
        const double decade = std::pow(10.0, std::floor(std::log10(value)));
        for (const double step : {decade / 2, decade, 2 * decade, 5 * decade, 10 * decade, 20 * decade}) {
            steps.push_back(step);
        }
        if (below) {
            double chosen = steps.front();
            for (const double step : steps) {
                // The steps ascend, so the last one that passes is the nearest below. The tiny
                // tolerance lets a value that is itself a step, give or take rounding, be its own
                // bound instead of falling to the next.
                chosen = step <= value * (1 + 1e-12) ? step : chosen;
            }
            return chosen;
        }
        for (const double step : steps) {
            if (step >= value * (1 - 1e-12)) {
                return step;
            }
        }
        return steps.back();
    };
    LogTicks ticks;
    ticks.bottom = steps_around(lowest, true);
    ticks.top = steps_around(highest, false);
    // Happens when all figures equal one step: with 100 as lowest and highest, both ends are 100
    // and the top becomes 200. log_y divides by the distance between the ends and relies on this.
    if (!(ticks.top > ticks.bottom)) {
        ticks.top = ticks.bottom * 2;
    }
    // Decades counted by their exponent, so that no rounding of a product
    // can add or lose one.
    const int lowest_exponent = static_cast<int>(std::floor(std::log10(ticks.bottom)));
    const int highest_exponent = static_cast<int>(std::ceil(std::log10(ticks.top)));
    for (int exponent = lowest_exponent; exponent <= highest_exponent; ++exponent) {
        for (const double step : {1.0, 2.0, 5.0}) {
            const double value = std::pow(10.0, exponent) * step;
            // Whole decades are walked and then cut to the axis: figures from 30 to 700 give ends
            // of 20 and 1000, and 20, 50, 100, 200, 500 and 1000 remain. The tolerance keeps an
            // end tick despite rounding and can't let in a neighbour, as steps lie at least a
            // factor of two apart.
            if (value >= ticks.bottom * 0.999 && value <= ticks.top * 1.001) {
                ticks.values.push_back(value);
            }
        }
    }
    return ticks;
}

std::string svg_companion_chart(const std::string& chart, const std::vector<CompanionComparison>& companions)
{
    // The panels are drawn into their own string first, because the document's head, which comes
    // before them, needs their total height.
    std::string panels;
    double height = 0;
    for (const CompanionComparison& companion : companions) {
        // The height so far is the panel's top, and the panel's own height is then added, which
        // stacks the panels in the order of the list.
        height += companion.program == Companion::scaling ? draw_scaling_panel(panels, companion, height)
                                                          : draw_panel(panels, companion, height);
    }
    const auto [chart_width, chart_height] = chart_size(chart);
    std::string out;
    draw_document_head(out, std::max(chart_width, panel_width), chart_height + height,
                       "vantrel-report: rates, latency and bandwidth");
    if (!chart.empty()) {
        // vantrel's chart as it is, nested at the top.
        const std::size_t element = chart.find("<svg ");
        const std::size_t end = chart.rfind("</svg>");
        // Cuts from just after the opening tag's name up to the last closing tag, so the chart
        // keeps its attributes and content while anything before its svg element is dropped, as an
        // XML declaration may not stand inside a document. A chart that is not empty must contain
        // both markers, and its svg element must have no x or y of its own, since a repeated
        // attribute is invalid XML.
        out += "<svg x=\"0\" y=\"0\"" + chart.substr(element + 4, end - element - 4) + "</svg>\n";
    }
    // The panels were placed from 0, so this one shift moves them all below the chart.
    append(out, "<g transform=\"translate(0 %.0f)\">\n", chart_height);
    out += panels;
    append(out, "</g>\n</svg>\n");
    return out;
}
