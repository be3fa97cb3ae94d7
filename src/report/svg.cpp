// Drawing the chart as plain SVG elements with presentation attributes, so
// any renderer shows it without scripts, styles or fonts of its own. Each
// drawn thing has a class naming what it shows. It never rescales a rate.
#include "report/svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "report/plateau.h"
#include "report/svg_axes.h"
#include "report/table.h"
#include "report/xml_text.h"

namespace {

constexpr double chart_width = 960;
constexpr double plot_left = 84;
constexpr double plot_right = chart_width - 28;
constexpr double plot_width = plot_right - plot_left;
constexpr double plot_height = 230;
constexpr double panel_height = 340; // title, plot, tick labels and axis title
constexpr double title_height = 36; // from the panel's top to the plot's
constexpr double legend_row_height = 20;

// Colours told apart with the common kinds of colour blindness.
const char* series_colour(std::size_t index)
{
    static constexpr std::array<const char*, 7> colours{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                        "#E69F00", "#56B4E9", "#000000"};
    return colours[index % colours.size()];
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        out += text;
    }
    va_end(again);
}

// A rate axis from 0 at `bottom` to ticks.top at `bottom - plot_height`.
struct RateAxis {
    double bottom = 0;
    RateTicks ticks;
};

double rate_y(const RateAxis& axis, double rate_mb_per_s)
{
    return axis.bottom - rate_mb_per_s / axis.ticks.top_mb_per_s * plot_height;
}

void draw_rate_axis(std::string& out, const RateAxis& axis)
{
    const double top = axis.bottom - plot_height;
    const auto tick_count = static_cast<int>(std::lround(axis.ticks.top_mb_per_s / axis.ticks.step_mb_per_s));
    for (int index = 0; index <= tick_count; ++index) {
        const double tick = index * axis.ticks.step_mb_per_s;
        const double y = rate_y(axis, tick);
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
               plot_left, y, plot_right, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%s</text>\n", plot_left - 6,
               y + 4, tick_text(tick, axis.ticks.decimals).c_str());
    }
    append(out,
           "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
           "stroke=\"#444444\"/>\n",
           plot_left, top, plot_width, plot_height);
    const double middle = axis.bottom - plot_height / 2;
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

const char* kind_words(Benchmark benchmark)
{
    return benchmark == Benchmark::fix_sweep || benchmark == Benchmark::fix_flow ? "integer" : "floating-point";
}

// The rows of one sweep or of the kernels, in vantrel's order.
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

// The highest finite rate any series reaches on these rows, whiskers included.
double highest_rate(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                    const std::vector<RowKey>& rows)
{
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
    append(out,
           "<text class=\"non-finite\" x=\"%.1f\" y=\"%.1f\" font-size=\"9\" text-anchor=\"middle\" "
           "fill=\"%s\">%s</text>\n",
           x, axis.bottom - 4, colour, rate_text(rate_mb_per_s).c_str());
}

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
                   "fill=\"%s\">%u Kb</text>\n",
                   near_right ? x - 4 : x + 4, axis.bottom - plot_height + 12 + 12 * static_cast<double>(index),
                   near_right ? "end" : "start", colour, block_kb);
        }
    }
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

} // namespace

std::string svg_chart(const std::vector<SavedRun>& runs, const std::vector<Series>& series, double tolerance_percent)
{
    struct SweepPanel {
        Benchmark benchmark;
        Operation operation;
    };
    std::vector<SweepPanel> sweeps;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            if (!rows_of(runs, true, benchmark, operation).empty()) {
                sweeps.push_back({benchmark, operation});
            }
        }
    }
    const bool kernels = !rows_of(runs, false, Benchmark::fix_flow, Operation::copy).empty();
    const bool repeats
        = std::any_of(series.begin(), series.end(), [](const Series& one) { return one.runs.size() > 1; });

    const double legend_top = 56;
    const double panels_top
        = legend_top + legend_row_height * static_cast<double>(series.size() + (repeats ? 1 : 0)) + 8;
    const std::size_t panel_count = sweeps.size() + (kernels ? 1 : 0);
    const double height = panels_top + panel_height * static_cast<double>(panel_count) + 8;

    std::string out;
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
           chart_width, height, chart_width, height);
    append(out, "<title>vantrel-report: rates of the block sweeps and kernels</title>\n");
    append(out, "<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", chart_width, height);
    append(out,
           "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Write and read rates of one core</text>\n",
           plot_left);
    append(out,
           "<text x=\"%.1f\" y=\"42\" font-size=\"11\" fill=\"#444444\">Rates in Mb/s (1 Mb = 1048576 bytes, "
           "1 Kb = 1024 bytes). Dashed lines: the block size after which a sweep's rate steps down "
           "by more than %g%%.</text>\n",
           plot_left, tolerance_percent);
    for (std::size_t index = 0; index < series.size(); ++index) {
        const double y = legend_top + legend_row_height * static_cast<double>(index);
        const char* colour = series_colour(index);
        append(out, "<g class=\"legend\">\n");
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
               plot_left, y, plot_left + 24, y, colour);
        append(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", plot_left + 12, y, colour);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">%s</text>\n", plot_left + 32, y + 4,
               xml_text(series_tag(index) + " " + series_name(runs, series[index])).c_str());
        append(out, "</g>\n");
    }
    if (repeats) {
        append(out,
               "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#444444\">Repeats are drawn by their median; "
               "whiskers run from minimum to maximum.</text>\n",
               plot_left, legend_top + legend_row_height * static_cast<double>(series.size()) + 4);
    }
    double panel_top = panels_top;
    for (const SweepPanel& sweep : sweeps) {
        append(out, "<g class=\"sweep\" id=\"%s-%s\">\n", benchmark_name(sweep.benchmark),
               operation_name(sweep.operation));
        draw_sweep_panel(out, panel_top, runs, series, sweep.benchmark, sweep.operation, tolerance_percent);
        append(out, "</g>\n");
        panel_top += panel_height;
    }
    if (kernels) {
        append(out, "<g class=\"kernels\">\n");
        draw_kernel_panel(out, panel_top, runs, series);
        append(out, "</g>\n");
    }
    append(out, "</svg>\n");
    return out;
}
