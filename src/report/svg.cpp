// The chart as one SVG document: title, legend, a panel per sweep and one
// for the kernels, drawn with presentation attributes so that any renderer
// shows it without scripts or style sheets. It never rescales a rate.
#include "report/svg.h"

#include <algorithm>

#include "report/svg_draw.h"
#include "report/svg_panels.h"
#include "report/table.h"
#include "report/xml_text.h"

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
