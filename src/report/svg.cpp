// The chart as one SVG document: title, the sweep panels in a grid of two
// columns, the kernels below and the caption, drawn with presentation
// attributes so that any renderer shows it without scripts or style sheets.
// It never rescales a rate.
#include "report/svg.h"

#include <algorithm>

#include "report/svg_draw.h"
#include "report/svg_panels.h"
#include "report/table.h"
#include "report/xml_text.h"

namespace {

// Decides which panels the runs have rates for, works out the whole layout from that, and then
// writes the SVG text front to back into one string. The layout comes first because the root
// element states the height, which depends on the number of notes, panels and series. Panels are
// stacked below the header, two sweeps a row, then the kernels if there are any, then the caption.
// The panel functions and the caption append to the same string and take their colours from
// series_colour by series index, which is what ties a curve to its caption line.
inline constexpr double chart_width = 2 * sweep_panel_width;
inline constexpr double note_row_height = 14;
inline constexpr double caption_row_height = 16;

// One line per series: its colour, its inputs and how they were run.
void draw_caption(std::string& out, double top, const std::vector<SavedRun>& runs, const std::vector<Series>& series)
{
    for (std::size_t index = 0; index < series.size(); ++index) {
        // The baseline of this series' text; the line and circle sit 4 above it, level with the
        // middle of the letters.
        const double y = top + caption_row_height * static_cast<double>(index);
        const char* colour = series_colour(index);
        append(out, "<g class=\"legend\">\n");
        append(out, "<line x1=\"62\" y1=\"%.1f\" x2=\"84\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n", y - 4,
               y - 4, colour);
        // At x 73, halfway between 62 and 84, so the swatch looks like a curve with one of its
        // points.
        append(out, "<circle cx=\"73\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", y - 4, colour);
        // Series names may hold characters that are markup in XML, so they pass through xml_text
        // before they enter the document.
        append(out, "<text x=\"90\" y=\"%.1f\" font-size=\"11\">%s</text>\n", y,
               xml_text(series_tag(index) + " " + series_name(runs, series[index])).c_str());
        append(out, "</g>\n");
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
    bool kernels = false;
    for (const SavedRun& run : runs) {
        for (const auto& entry : run.rates_mb_per_s) {
            // One row of a benchmark that is not a sweep, in any run, is enough for the kernel
            // panel.
            kernels = kernels || !is_sweep(entry.first.benchmark);
        }
    }
    // This order fixes the grid: with all four sweeps present each benchmark fills a row, writing
    // on the left and reading on the right. An absent sweep leaves no hole, the later ones move
    // up.
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            const bool present = std::any_of(runs.begin(), runs.end(), [&](const SavedRun& run) {
                // Block 0 sorts before every real block size, so this lands on the sweep's first
                // row if it has one. Otherwise it lands on the next key or the end, hence the
                // checks that follow.
                const auto found = run.rates_mb_per_s.lower_bound({benchmark, operation, 0});
                return found != run.rates_mb_per_s.end() && found->first.benchmark == benchmark
                    && found->first.operation == operation;
            });
            if (present) {
                sweeps.push_back({benchmark, operation});
            }
        }
    }
    // One series with more than one run is enough to need the note on medians and bands.
    const bool repeats
        = std::any_of(series.begin(), series.end(), [](const Series& one) { return one.runs.size() > 1; });

    // How to read the chart, a line each so that none runs past its edge.
    std::vector<std::string> notes(1);
    append(notes[0],
           "Rates in Mb/s (1 Mb = 1048576 bytes, 1 Kb = 1024 bytes). Dashed lines: the block size after which a "
           "sweep's rate steps down by more than %g%%.",
           tolerance_percent);
    if (repeats) {
        notes.emplace_back("Repeats: the median, and a pale band from minimum to maximum.");
    }
    // The first note's baseline is at 40 and each further one 14 lower, so the panels start 16
    // below the last: 56 with one note, 70 with two.
    const double header_height = 56 + note_row_height * static_cast<double>(notes.size() - 1);
    // Two panels a row: rows are whole, so the division rounds down on purpose.
    const std::size_t sweep_row_count = (sweeps.size() + 1) / 2;
    const auto sweep_rows = static_cast<double>(sweep_row_count);
    // For example one note, four sweeps and kernels give 56 + 2 * 262 + 236 + 14 = 830; two series
    // then make the document 830 + 2 * 16 + 6 = 868 high.
    const double caption_top
        = header_height + sweep_rows * sweep_panel_height + (kernels ? kernel_panel_height : 0) + 14;
    const double height = caption_top + caption_row_height * static_cast<double>(series.size()) + 6;

    std::string out;
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The viewBox repeats the width and height, so one unit in all the drawing code is one pixel
    // at the chart's natural size.
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
           "font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
           chart_width, height, chart_width, height);
    append(out, "<title>vantrel-report: rates of the block sweeps and kernels</title>\n");
    // The white ground must come before everything else, since SVG paints later elements over
    // earlier ones.
    append(out, "<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", chart_width, height);
    append(out,
           "<text x=\"%.0f\" y=\"22\" font-size=\"16\" font-weight=\"bold\">Write and read rates of one "
           "core</text>\n",
           plot_margin_left);
    for (std::size_t index = 0; index < notes.size(); ++index) {
        append(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\" font-size=\"11\" fill=\"#444444\">%s</text>\n",
               plot_margin_left, 40 + note_row_height * static_cast<double>(index), xml_text(notes[index]).c_str());
    }
    for (std::size_t index = 0; index < sweeps.size(); ++index) {
        const SweepPanel& sweep = sweeps[index];
        append(out, "<g class=\"sweep\" id=\"%s-%s\">\n", benchmark_name(sweep.benchmark),
               operation_name(sweep.operation));
        // Panels fill row by row: index 2 goes to column 0 of row 1.
        const std::size_t column = index % 2;
        const std::size_t row = index / 2;
        draw_sweep_panel(out, sweep_panel_width * static_cast<double>(column),
                         header_height + sweep_panel_height * static_cast<double>(row), runs, series, sweep.benchmark,
                         sweep.operation, tolerance_percent);
        append(out, "</g>\n");
    }
    if (kernels) {
        append(out, "<g class=\"kernels\">\n");
        // Starts where the last sweep row ends; with no sweeps that is directly below the header.
        draw_kernel_panel(out, header_height + sweep_rows * sweep_panel_height, chart_width, runs, series);
        append(out, "</g>\n");
    }
    draw_caption(out, caption_top, runs, series);
    append(out, "</svg>\n");
    return out;
}
