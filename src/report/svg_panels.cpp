// Drawing a sweep panel and the kernel panel. Positions only: every rate is
// drawn at its own height, Inf and NaN as words, a missing rate not at all.
#include "report/svg_panels.h"

#include <cstdint>

#include "report/plateau.h"
#include "report/svg_draw.h"

namespace {

const char* kind_words(Benchmark benchmark)
{
    return benchmark == Benchmark::fix_sweep || benchmark == Benchmark::fix_flow ? "integer" : "floating-point";
}

const char* kernel_words(Operation operation)
{
    switch (operation) {
    case Operation::copy: return "Copy";
    case Operation::scale: return "Scale";
    case Operation::add: return "Add";
    case Operation::triad: return "Triad";
    case Operation::average: return "Average";
    default: return operation_name(operation);
    }
}

} // namespace

void draw_sweep_panel(std::string& out, double panel_top, const std::vector<SavedRun>& runs,
                      const std::vector<Series>& series, Benchmark benchmark, Operation operation,
                      double tolerance_percent)
{
    const std::vector<RowKey> rows = rows_of(runs, true, benchmark, operation);
    draw_panel_title(out, panel_top,
                     std::string(benchmark_name(benchmark)) + " " + operation_name(operation) + " ("
                         + kind_words(benchmark) + " blocks)");
    const RateAxis axis{panel_top + title_height + plot_height, rate_ticks(highest_rate(runs, series, rows))};
    draw_rate_axis(out, axis);

    // Block sizes on a base-2 scale: each doubling is one step to the right.
    int lowest_exponent = block_exponent(rows.front().block_kb);
    int highest_exponent = block_exponent(rows.back().block_kb);
    if (lowest_exponent == highest_exponent) {
        --lowest_exponent;
        ++highest_exponent;
    }
    const auto block_x = [&](std::uint32_t block_kb) {
        return plot_left
            + (block_exponent(block_kb) - lowest_exponent) * plot_width / (highest_exponent - lowest_exponent);
    };
    const int label_stride = (highest_exponent - lowest_exponent) / 12 + 1;
    for (const RowKey& key : rows) {
        const double x = block_x(key.block_kb);
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eeeeee\"/>\n", x,
               axis.bottom - plot_height, x, axis.bottom);
        if ((block_exponent(key.block_kb) - block_exponent(rows.front().block_kb)) % label_stride == 0) {
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%u</text>\n", x,
                   axis.bottom + 16, key.block_kb);
        }
    }
    append(out,
           "<text class=\"axis-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">"
           "block size (Kb, base-2 scale)</text>\n",
           plot_left + plot_width / 2, axis.bottom + 38);

    for (std::size_t index = 0; index < series.size(); ++index) {
        const char* colour = series_colour(index);
        std::string path;
        bool pen_down = false;
        for (const RowKey& key : rows) {
            const Summary summary = summarize(runs, series[index], key);
            const double x = block_x(key.block_kb);
            if (summary.present_count == 0 || summary.finite_count == 0) {
                if (summary.present_count != 0) {
                    draw_non_finite(out, axis, summary.median_mb_per_s, x, colour);
                }
                pen_down = false; // a gap where there is no rate to draw
                continue;
            }
            const double y = rate_y(axis, summary.median_mb_per_s);
            append(path, "%s%.1f %.1f ", pen_down ? "L" : "M", x, y);
            pen_down = true;
            if (series[index].runs.size() > 1) {
                draw_whisker(out, axis, summary, x, colour);
            }
            append(out, "<circle class=\"point\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", x, y, colour);
        }
        if (!path.empty()) {
            path.pop_back();
            append(out, "<path class=\"curve\" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                   path.c_str(), colour);
        }
        // Where a cache level ends: the last block size before the rate steps down.
        const std::vector<Plateau> plateaus
            = find_plateaus(sweep_points(runs, series[index], benchmark, operation), tolerance_percent);
        for (const std::uint32_t block_kb : step_down_blocks(plateaus)) {
            const double x = block_x(block_kb);
            const bool near_right = x > plot_right - 80;
            append(out,
                   "<line class=\"step-down\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                   "stroke-dasharray=\"5 4\"/>\n",
                   x, axis.bottom - plot_height, x, axis.bottom, colour);
            append(out,
                   "<text class=\"step-label\" x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"%s\" "
                   "stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\" "
                   "fill=\"%s\">%u Kb</text>\n",
                   near_right ? x - 4 : x + 4, axis.bottom - plot_height + 12 + 12 * static_cast<double>(index),
                   near_right ? "end" : "start", colour, block_kb);
        }
    }
}

void draw_kernel_panel(std::string& out, double panel_top, const std::vector<SavedRun>& runs,
                       const std::vector<Series>& series)
{
    const std::vector<RowKey> rows = rows_of(runs, false, Benchmark::fix_flow, Operation::copy);
    draw_panel_title(out, panel_top, "Kernels (FIXflow integer, REALflow floating-point)");
    const RateAxis axis{panel_top + title_height + plot_height, rate_ticks(highest_rate(runs, series, rows))};
    draw_rate_axis(out, axis);

    const double group_width = plot_width / static_cast<double>(rows.size());
    const double bar_width = group_width * 0.8 / static_cast<double>(series.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double group_left = plot_left + static_cast<double>(row) * group_width;
        for (std::size_t index = 0; index < series.size(); ++index) {
            const Summary summary = summarize(runs, series[index], rows[row]);
            const double bar_left = group_left + group_width * 0.1 + static_cast<double>(index) * bar_width;
            const double middle = bar_left + bar_width / 2;
            const char* colour = series_colour(index);
            if (summary.present_count == 0) {
                continue;
            }
            if (summary.finite_count == 0) {
                draw_non_finite(out, axis, summary.median_mb_per_s, middle, colour);
                continue;
            }
            const double y = rate_y(axis, summary.median_mb_per_s);
            append(out, "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                   bar_left, y, bar_width, axis.bottom - y, colour);
            if (series[index].runs.size() > 1) {
                draw_whisker(out, axis, summary, middle, "#222222");
            }
        }
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n",
               group_left + group_width / 2, axis.bottom + 16, kernel_words(rows[row].operation));
        // Each benchmark's name under its first kernel, a rule between the two.
        if (row == 0 || rows[row].benchmark != rows[row - 1].benchmark) {
            append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" font-weight=\"bold\">%s</text>\n", group_left + 4,
                   axis.bottom + 36, benchmark_name(rows[row].benchmark));
            if (row != 0) {
                append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444444\"/>\n", group_left,
                       axis.bottom - plot_height, group_left, axis.bottom + 40);
            }
        }
    }
}
