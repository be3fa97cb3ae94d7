// The chart as one SVG document: title and notes, the sweep panels in a grid
// of two columns, the kernels below and the caption naming inputs and
// machines, drawn with presentation attributes so that any renderer shows it
// without scripts or style sheets. It never rescales a rate.
#include "report/view/svg.h"

#include <algorithm>

#include "format/facts.h"
#include "report/read/text.h"
#include "report/view/svg_draw.h"
#include "report/view/svg_panels.h"
#include "report/view/xml_text.h"

namespace {

inline constexpr double grid_width = 2 * sweep_panel_width;
inline constexpr double note_row_height = 14;
inline constexpr double caption_row_height = 16;
inline constexpr double caption_font_size = 11;
inline constexpr double caption_text_left = 90;
// A machine's or a build's line, under its series' line.
inline constexpr double caption_indent = 12;
// The series' sample in the legend: a short line with a point on it.
inline constexpr double legend_line_left = 62;
inline constexpr double legend_line_right = 84;
inline constexpr double legend_point_x = 73;
inline constexpr double legend_point_radius = 2.5;
inline constexpr double legend_line_width = 2;
inline constexpr double legend_rise = 4; // above the text's baseline
// The heading's baseline and its first note's; the room above the first
// panel for the heading and one note; the gaps above and below the caption.
inline constexpr double heading_baseline = 40;
inline constexpr double heading_height = 56;
inline constexpr double caption_gap = 14;
inline constexpr double bottom_margin = 6;

struct CaptionLine {
    std::size_t series = 0;
    const char* kind = nullptr; // "machine" or "build", under its series' own line
    std::string text;
};

// CPU model, CPU used, cache sizes and date, as far as the file gives them.
std::string machine_text(const MachineFacts& machine)
{
    std::vector<std::string> parts;
    std::string processor = machine.cpu_model;
    if (machine.cpu) {
        processor += (processor.empty() ? "cpu " : ", cpu ") + std::to_string(*machine.cpu);
    }
    if (!processor.empty()) {
        parts.push_back(processor);
    }
    std::string caches;
    for (const Cache& cache : machine.caches) {
        caches += (caches.empty() ? "" : ", ") + cache_text(cache);
    }
    if (!caches.empty()) {
        parts.push_back(caches);
    }
    if (!machine.date.empty()) {
        parts.push_back(machine.date);
    }
    const std::string disturbed = disturbed_text(machine);
    if (!disturbed.empty()) {
        parts.push_back(disturbed);
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    // Text from outside, escaped as names are: no control or reordering
    // character reaches a viewer.
    return display_name(text);
}

// The compiler and flags the input's vantrel was built with, as far as its
// machine file gives them.
std::string build_text(const std::optional<MachineFacts>& machine)
{
    if (!machine) {
        return "";
    }
    return display_name(machine->compiler + (machine->compiler.empty() || machine->build_flags.empty() ? "" : "; ")
                        + machine->build_flags);
}

// A line per series (tag, inputs, pass sizes), under it one per input that
// has a machine file, then the build: once when the series' inputs share
// it, else one per input whose machine file gives it.
std::vector<CaptionLine> caption_lines(const Comparison& comparison)
{
    std::vector<CaptionLine> lines;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const ComparedSeries& series = comparison.series[index];
        lines.push_back({index, nullptr, series.tag + " " + series.name});
        for (const InputMachineText& machine : machine_texts(comparison, series, machine_text)) {
            lines.push_back(
                {index, "machine", (machine.label.empty() ? "machine" : machine.label) + ": " + machine.text});
        }
        std::vector<std::string> builds;
        for (const std::size_t run : series.series.runs) {
            builds.push_back(build_text(comparison.inputs[run].machine));
        }
        if (std::all_of(builds.begin(), builds.end(), [&](const std::string& one) { return one == builds.front(); })) {
            if (!builds.front().empty()) {
                lines.push_back({index, "build", "build: " + builds.front()});
            }
            continue;
        }
        for (std::size_t at = 0; at < builds.size(); ++at) {
            if (!builds[at].empty()) {
                const std::string& label = comparison.inputs[series.series.runs[at]].label;
                lines.push_back({index, "build", "build of " + label + ": " + builds[at]});
            }
        }
    }
    return lines;
}

void draw_caption(std::string& out, double top, const std::vector<CaptionLine>& lines)
{
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const double y = top + caption_row_height * static_cast<double>(index);
        const CaptionLine& line = lines[index];
        if (line.kind != nullptr) {
            append(out, "<text class=\"%s\" x=\"%.0f\" y=\"%.1f\" font-size=\"%g\" fill=\"#444444\">%s</text>\n",
                   line.kind, caption_text_left + caption_indent, y, caption_font_size, xml_text(line.text).c_str());
            continue;
        }
        const char* colour = series_colour(line.series);
        append(out, "<g class=\"legend\">\n");
        append(out, "<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%g\"/>\n",
               legend_line_left, y - legend_rise, legend_line_right, y - legend_rise, colour, legend_line_width);
        append(out, "<circle cx=\"%g\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"/>\n", legend_point_x, y - legend_rise,
               legend_point_radius, colour);
        append(out, "<text x=\"%.0f\" y=\"%.1f\" font-size=\"%g\">%s</text>\n", caption_text_left, y, caption_font_size,
               xml_text(line.text).c_str());
        append(out, "</g>\n");
    }
}

struct SweepPanel {
    Benchmark benchmark;
    Operation operation;
};

// The sweeps that ran, in vantrel's order: two panels a row.
std::vector<SweepPanel> sweep_panels(const Comparison& comparison)
{
    std::vector<SweepPanel> sweeps;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            if (!row_indices(comparison, true, benchmark, operation).empty()) {
                sweeps.push_back({benchmark, operation});
            }
        }
    }
    return sweeps;
}

bool has_repeats(const Comparison& comparison)
{
    return std::any_of(comparison.series.begin(), comparison.series.end(),
                       [](const ComparedSeries& one) { return one.series.runs.size() > 1; });
}

// How to read the chart, a line each so that none runs past its edge.
std::vector<std::string> chart_notes(const Comparison& comparison)
{
    std::vector<std::string> notes{
        concat({"Rates in MiB/s (1 MiB = 1048576 bytes, 1 KiB = 1024 bytes). Error bars: the "
                "rates of a timed run one clock unit (1/",
                std::to_string(clock_units_per_second), " s) longer and shorter."}),
        "An arrow: an error bar that runs past the top of the plot; a run of one clock unit "
        "has no upper bound.",
        ""};
    append(notes[2],
           "Dashed lines: the block size after which a sweep's rate steps down, by more than %g%% and beyond the "
           "error bars.",
           comparison.tolerance_percent);
    const bool machines = std::any_of(comparison.inputs.begin(), comparison.inputs.end(),
                                      [](const ComparedInput& input) { return input.machine.has_value(); });
    if (machines) {
        notes.emplace_back("Dotted lines: the cache sizes in the inputs' machine files, grey unless only one "
                           "series' machine has that size (then in its colour).");
    }
    const bool levels = std::any_of(comparison.series.begin(), comparison.series.end(),
                                    [](const ComparedSeries& one) { return !one.levels.empty(); });
    if (levels) {
        notes.emplace_back("Pale thick lines: each series' rate in each cache level and in memory (the median over the "
                           "block sizes clearly inside it), named after the level.");
    }
    if (has_repeats(comparison)) {
        notes.emplace_back("Repeats: the median, a band from minimum to maximum (outlined in the series' colour, "
                           "each series with its own fill), and error bars over every run.");
    }
    return notes;
}

// A long name widens the chart rather than run past its edge.
double chart_width(const std::vector<CaptionLine>& caption)
{
    double width = grid_width;
    for (const CaptionLine& line : caption) {
        width = std::max(
            width, caption_text_left + caption_indent + text_width(line.text, caption_font_size) + plot_margin_right);
    }
    return width;
}

void draw_sweep_panels(std::string& out, const Comparison& comparison, const std::vector<SweepPanel>& sweeps,
                       double top)
{
    for (std::size_t index = 0; index < sweeps.size(); ++index) {
        const SweepPanel& sweep = sweeps[index];
        append(out, "<g class=\"sweep\" id=\"%s-%s\">\n", benchmark_name(sweep.benchmark),
               operation_name(sweep.operation));
        const std::size_t column = index % 2;
        const std::size_t row = index / 2;
        draw_sweep_panel(out, sweep_panel_width * static_cast<double>(column),
                         top + sweep_panel_height * static_cast<double>(row), comparison, sweep.benchmark,
                         sweep.operation);
        append(out, "</g>\n");
    }
}

} // namespace

std::string svg_chart(const Comparison& comparison)
{
    const std::vector<SweepPanel> sweeps = sweep_panels(comparison);
    const bool kernels = !row_indices(comparison, false, Benchmark::fix_flow, Operation::copy).empty();
    const bool repeats = has_repeats(comparison);
    const std::vector<std::string> notes = chart_notes(comparison);
    const std::vector<CaptionLine> caption = caption_lines(comparison);

    const double header_height = heading_height + note_row_height * static_cast<double>(notes.size() - 1);
    // Two panels a row: rows are whole, so the division rounds down on purpose.
    const std::size_t sweep_row_count = (sweeps.size() + 1) / 2;
    const auto sweep_rows = static_cast<double>(sweep_row_count);
    const double caption_top
        = header_height + sweep_rows * sweep_panel_height + (kernels ? kernel_panel_height : 0) + caption_gap;
    const double height = caption_top + caption_row_height * static_cast<double>(caption.size()) + bottom_margin;

    std::string out;
    draw_document_head(out, chart_width(caption), height, "vantrel-report: rates of the block sweeps and kernels");
    draw_heading(out, plot_margin_left, "Write and read rates of one core", notes, heading_baseline, note_row_height);
    if (repeats) {
        append(out, "<defs>\n");
        draw_spread_patterns(out, comparison.series.size());
        append(out, "</defs>\n");
    }
    draw_sweep_panels(out, comparison, sweeps, header_height);
    if (kernels) {
        append(out, "<g class=\"kernels\">\n");
        draw_kernel_panel(out, header_height + sweep_rows * sweep_panel_height, grid_width, comparison);
        append(out, "</g>\n");
    }
    draw_caption(out, caption_top, caption);
    append(out, "</svg>\n");
    return out;
}
