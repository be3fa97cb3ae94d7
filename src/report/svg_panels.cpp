// Drawing a sweep panel and the kernel panel. Positions only: every rate is
// drawn at its own height, Inf and NaN as words, a missing rate not at all.
#include "report/svg_panels.h"

#include <algorithm>
#include <cstdint>

#include "report/plateau.h"
#include "report/svg_draw.h"

namespace {

// Draws the two kinds of panel, each from the same steps: collect its rows, find the highest rate,
// fix the axis, then draw each series from its summary at each row. In a sweep panel the step-down
// labels are placed before the axis is made, because the number of label rows decides how much of
// the plot must stay free above the curves. Rows, tick centres, marks and label spots are parallel
// lists joined by index, so none may be reordered or filtered alone. All text is appended to the
// caller's string, and what comes later is painted on top.
const char* kind_words(Benchmark benchmark)
{
    return benchmark == Benchmark::fix_sweep || benchmark == Benchmark::fix_flow ? "integer" : "floating-point";
}

const char* kernel_words(Operation operation)
{
    // Operations without a kernel word of their own fall back to operation_name.
    switch (operation) {
    case Operation::copy: return "Copy";
    case Operation::scale: return "Scale";
    case Operation::add: return "Add";
    case Operation::triad: return "Triad";
    case Operation::average: return "Average";
    default: return operation_name(operation);
    }
}

std::vector<RowKey> rows_of(const std::vector<SavedRun>& runs, bool sweep, Benchmark benchmark, Operation operation)
{
    std::vector<RowKey> rows;
    for (const RowKey& key : union_rows(runs)) {
        // With `sweep` false the benchmark and operation are ignored and the rows of all kernels
        // are taken. The order of union_rows is kept in both cases.
        if (sweep ? key.benchmark == benchmark && key.operation == operation : !is_sweep(key.benchmark)) {
            rows.push_back(key);
        }
    }
    return rows;
}

// The highest finite value any series reaches on these rows, maxima included.
double highest_rate(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                    const std::vector<RowKey>& rows)
{
    // The maximum counts rather than the median, so that bands of repeats stay inside the plot.
    // With nothing finite the result is 0, for which rate_ticks gives an axis from 0 to 1.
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

// A vertical mark of a sweep panel and its label.
struct Mark {
    double x = 0;
    std::string text;
    // Not owned: it must point to text that outlives the mark, as the static strings of
    // series_colour do.
    const char* colour = "";
    bool cache = false; // a cache size; otherwise a measured step-down
};

// The block sizes along the bottom: a grid line at each, labels where they fit.
void draw_block_ticks(std::string& out, const RateAxis& axis, const BlockAxis& blocks, const std::vector<RowKey>& rows)
{
    // One centre and one width for each row, in the order of `rows`, since both are read back by
    // row index.
    std::vector<double> centres;
    std::vector<double> widths;
    for (const RowKey& key : rows) {
        centres.push_back(block_x(blocks, key.block_kb));
        widths.push_back(text_width(std::to_string(key.block_kb), tick_font_size));
    }
    const std::vector<bool> labelled = labelled_ticks(centres, widths, 4);
    const double bottom = axis.box.top + axis.box.height;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#efefef\"/>\n",
               centres[index], axis.box.top, centres[index], bottom);
        // A labelled tick is 4 long and an unlabelled one 2, so sizes whose number was left out
        // can still be counted.
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444444\"/>\n", centres[index],
               bottom, centres[index], bottom + (labelled[index] ? 4 : 2));
        if (labelled[index]) {
            append(
                out,
                "<text class=\"block-label\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%u</text>\n",
                centres[index], bottom + 14, tick_font_size, rows[index].block_kb);
        }
    }
    // 29 below the plot, within the 40 that the panel keeps free there for ticks, labels and this
    // title.
    append(out,
           "<text class=\"axis-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">"
           "block size (Kb, base-2 scale)</text>\n",
           axis.box.left + axis.box.width / 2, bottom + 29);
}

} // namespace

void draw_sweep_panel(std::string& out, double panel_left, double panel_top, const std::vector<SavedRun>& runs,
                      const std::vector<Series>& series, Benchmark benchmark, Operation operation,
                      double tolerance_percent)
{
    // Must not come out empty, since front() and back() are read below; svg_chart asks only for
    // sweeps that some run has rates for.
    const std::vector<RowKey> rows = rows_of(runs, true, benchmark, operation);
    draw_panel_title(out, panel_left + plot_margin_left, panel_top + 16,
                     std::string(benchmark_name(benchmark)) + " " + operation_name(operation) + " ("
                         + kind_words(benchmark) + " blocks)");
    // 600 - 62 - 26 = 512 wide and 262 - 26 - 40 = 196 high: 26 above for the title, 40 below for
    // the block axis.
    const PlotBox box{panel_left + plot_margin_left, panel_top + 26,
                      sweep_panel_width - plot_margin_left - plot_margin_right, sweep_panel_height - 26 - 40};
    // Takes the first and last rows as the ends of the axis, so the rows must be in rising order
    // of block size.
    const BlockAxis blocks = block_axis(rows.front().block_kb, rows.back().block_kb, box.left, box.width);

    // Where a cache level ends: the last block size before the rate steps down.
    std::vector<Mark> marks;
    for (std::size_t index = 0; index < series.size(); ++index) {
        // Each series is searched on its own, with the tolerance that the chart's first note
        // quotes, so two series may mark different block sizes.
        const std::vector<Plateau> plateaus
            = find_plateaus(sweep_points(runs, series[index], benchmark, operation), tolerance_percent);
        for (const std::uint32_t block_kb : step_down_blocks(plateaus)) {
            marks.push_back({block_x(blocks, block_kb), std::to_string(block_kb) + " Kb", series_colour(index), false});
        }
    }
    std::vector<MarkLabel> labels;
    labels.reserve(marks.size());
    for (const Mark& mark : marks) {
        labels.push_back({mark.x, text_width(mark.text, mark_font_size)});
    }
    // Two pixels inside the frame on either side, so that no label touches it. The spots come back
    // in the order of the labels and so match `marks` by index.
    const std::vector<LabelSpot> spots = place_mark_labels(labels, box.left + 2, box.left + box.width - 2, 3);
    const int label_rows = rows_taken(spots);
    // Two rows of labels reserve 2 * 12 + 6 = 30 pixels; without labels nothing is reserved and
    // the curves may use the full height.
    const RateAxis axis
        = rate_axis(box, highest_rate(runs, series, rows), label_rows == 0 ? 0 : label_rows * mark_row_height + 6);
    draw_rate_axis(out, axis);
    draw_block_ticks(out, axis, blocks, rows);
    // The lines go in before the curves, so that a curve is never hidden by a mark.
    for (const Mark& mark : marks) {
        draw_mark_line(out, axis, mark.cache ? "cache-mark" : "step-down", mark.x, mark.cache ? "2 2" : "5 4",
                       mark.colour);
    }

    std::vector<std::size_t> non_finite_stack(rows.size(), 0); // words of one block size, stacked
    for (std::size_t index = 0; index < series.size(); ++index) {
        const char* colour = series_colour(index);
        std::string path;
        std::string points;
        // Whether the previous block size of this series had a rate, and so whether the next point
        // continues the line or starts a new one.
        bool pen_down = false;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const Summary summary = summarize(runs, series[index], rows[row]);
            const double x = block_x(blocks, rows[row].block_kb);
            // Two cases end here: a series without this row draws nothing, while one that has it
            // but with no finite rate writes its word at the foot of the plot.
            if (summary.present_count == 0 || summary.finite_count == 0) {
                if (summary.present_count != 0) {
                    draw_non_finite(out, axis, rate_text(summary.median_mb_per_s), x, non_finite_stack[row]++, colour);
                }
                pen_down = false; // a gap where there is no rate to draw
                continue;
            }
            const double y = rate_y(axis, summary.median_mb_per_s);
            // M starts a new piece and L continues it. With rates at blocks 1, 2 and 8 but none at
            // 4 the path is M, L, M, so no line bridges the gap; the lone last point shows only as
            // its circle.
            append(path, "%s%.1f %.1f ", pen_down ? "L" : "M", x, y);
            pen_down = true;
            if (series[index].runs.size() > 1) {
                draw_spread(out, axis, x, summary.minimum_mb_per_s, summary.maximum_mb_per_s, colour);
            }
            // Kept apart from `out` until the curve is written, so that the circles lie on top of
            // their own line.
            append(points, "<circle class=\"point\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", x, y, colour);
        }
        // Empty when the series has no finite rate in this sweep; otherwise the last blank is
        // dropped.
        if (!path.empty()) {
            path.pop_back();
            append(out, "<path class=\"curve\" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
                   path.c_str(), colour);
        }
        out += points;
    }
    // Labels come last, over all curves and bands. `marks` must still be in the order in which it
    // was handed to the placement.
    for (std::size_t index = 0; index < marks.size(); ++index) {
        draw_mark_label(out, axis, marks[index].cache ? "cache-label" : "step-label", spots[index], marks[index].text,
                        marks[index].colour);
    }
}

void draw_kernel_panel(std::string& out, double panel_top, double panel_width, const std::vector<SavedRun>& runs,
                       const std::vector<Series>& series)
{
    // The benchmark and operation are only there to fill the call: with `sweep` false rows_of does
    // not look at them.
    const std::vector<RowKey> rows = rows_of(runs, false, Benchmark::fix_flow, Operation::copy);
    draw_panel_title(out, plot_margin_left, panel_top + 16, "Kernels (FIXflow integer, REALflow floating-point)");
    // The 46 below the plot hold the kernel words at 15, the benchmark names at 33 and the end of
    // the dividing rule at 38.
    const PlotBox box{plot_margin_left, panel_top + 26, panel_width - plot_margin_left - plot_margin_right,
                      kernel_panel_height - 26 - 46};
    // No marks here, so no room is reserved above the bars.
    const RateAxis axis = rate_axis(box, highest_rate(runs, series, rows), 0);
    draw_rate_axis(out, axis);

    const double bottom = box.top + box.height;
    // Needs at least one row and one series to give usable widths. At a panel width of 1200 the
    // box is 1112 wide; eight kernels get 139 each, and two series make bars of 139 * 0.8 / 2 =
    // 55.6.
    const double group_width = box.width / static_cast<double>(rows.size());
    const double bar_width = group_width * 0.8 / static_cast<double>(series.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double group_left = box.left + static_cast<double>(row) * group_width;
        for (std::size_t index = 0; index < series.size(); ++index) {
            const Summary summary = summarize(runs, series[index], rows[row]);
            // A tenth of the group stays free at either side, which separates neighbouring
            // kernels.
            const double bar_left = group_left + group_width * 0.1 + static_cast<double>(index) * bar_width;
            const double middle = bar_left + bar_width / 2;
            const char* colour = series_colour(index);
            // The slot stays empty rather than closing up, so a series has the same place in every
            // group.
            if (summary.present_count == 0) {
                continue;
            }
            if (summary.finite_count == 0) {
                // Stack 0 is enough, as each series has its own slot and the words do not share an
                // x.
                draw_non_finite(out, axis, rate_text(summary.median_mb_per_s), middle, 0, colour);
                continue;
            }
            const double y = rate_y(axis, summary.median_mb_per_s);
            // An SVG rectangle hangs from its top edge, so the height is what remains down to the
            // axis: a rate of 0 gives a bar of height 0.
            append(out, "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                   bar_left, y, bar_width, bottom - y, colour);
            if (series[index].runs.size() > 1) {
                // A dark band instead of the series colour, which would be lost against a bar
                // filled with it.
                draw_spread(out, axis, middle, summary.minimum_mb_per_s, summary.maximum_mb_per_s, "#222222");
            }
        }
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n",
               group_left + group_width / 2, bottom + 15, kernel_words(rows[row].operation));
        // Each benchmark's name under its first kernel, a rule between the two.
        if (row == 0 || rows[row].benchmark != rows[row - 1].benchmark) {
            // Relies on the rows of one benchmark standing together; a benchmark that came back
            // later would be named again.
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" font-weight=\"bold\">%s</text>\n", group_left + 4,
                   bottom + 33, benchmark_name(rows[row].benchmark));
            if (row != 0) {
                append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444444\"/>\n", group_left,
                       box.top, group_left, bottom + 38);
            }
        }
    }
}
