// Drawing a sweep panel and the kernel panel. Positions only: every rate is
// drawn at its own height, Inf and NaN as words, a missing rate not at all.
#include "report/view/svg_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "report/read/text.h"
#include "report/view/svg_draw.h"
#include "report/view/svg_levels.h"
#include "report/view/xml_text.h"

namespace {

// A panel from its top: the title's baseline, then the plot; below the plot
// the block sizes' labels and the axis title (a sweep), or the kernels' and
// benchmarks' names (the kernels).
constexpr double panel_title_baseline = 16;
constexpr double plot_top_offset = 26;
constexpr double sweep_room_below_plot = 40;
constexpr double kernel_room_below_plot = 46;

// The rows of mark labels: inset from the frame, apart from one another,
// and clear of the curves below them.
constexpr double mark_label_inset = 2;
constexpr double mark_label_gap = 3;
constexpr double mark_rows_clearance = 6;
constexpr double below_mark_rows = 2;

// A curve and its points; "Inf" and "NaN" at the foot, stacked this far apart.
constexpr double curve_width = 1.5;
constexpr double point_radius = 2.5;
// A whisker and its arrowhead keep this far from a label to run open.
constexpr double open_bar_clearance = 8;
constexpr double non_finite_text_height = 14;

// A level's rate: a pale thick segment, named beside it where there is room.
constexpr double level_font_size = 9;
constexpr double level_segment_overhang = 5;
constexpr double level_segment_width = 4;
constexpr double level_label_reach = 40;
constexpr double level_label_gap = 1;
// A level name's box: a little taller than its font, its baseline 0.8 em down.
constexpr double level_label_extra_height = 0.5;
constexpr double level_label_baseline_em = 0.8;

// The block axis: a tick at each size, longer where it is labelled.
constexpr double block_label_gap = 4;
constexpr double labelled_tick_length = 4;
constexpr double tick_length = 2;
constexpr double block_label_drop = 14;
constexpr double axis_title_font_size = 11;
constexpr double axis_title_drop = 29;

// The kernels: bars filling most of each group, the names under them.
constexpr double bar_share_of_group = 0.8;
constexpr double bar_margin_of_group = 0.1; // on the left of the first bar
constexpr double kernel_font_size = 11;
constexpr double kernel_name_drop = 15;
constexpr double benchmark_font_size = 12;
constexpr double benchmark_name_inset = 4;
constexpr double benchmark_name_drop = 33;
constexpr double benchmark_rule_drop = 38;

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

// The height a panel must reach: every rate and repeat maximum, and the
// finite high ends of the error bars, these no higher than half again the
// highest rate, so that one coarse line does not flatten every curve (its
// bar is cut at the top instead).
double highest_figure(const Comparison& comparison, const std::vector<std::size_t>& rows)
{
    double highest_rate = 0;
    double highest_bound = 0;
    for (const ComparedSeries& series : comparison.series) {
        for (const std::size_t row : rows) {
            const SeriesRate& rate = series.rates[row];
            if (rate.summary.finite_count == 0) {
                continue;
            }
            highest_rate = std::max(highest_rate, rate.summary.maximum_mb_per_s);
            if (rate.bounds && std::isfinite(rate.bounds->high_mb_per_s)) {
                highest_bound = std::max(highest_bound, rate.bounds->high_mb_per_s);
            }
        }
    }
    constexpr double highest_bound_per_rate = 1.5;
    return std::max(highest_rate, std::min(highest_bound, highest_bound_per_rate * highest_rate));
}

// A vertical mark of a sweep panel and its label.
struct Mark {
    double x = 0;
    std::string text;
    const char* colour = "";
    bool cache = false; // a cache size; otherwise a measured step-down
};

// Cache sizes are grey, apart from the series' colours of the steps, unless
// only one series' machine has the size: then it is in that series' colour.
constexpr const char* cache_colour = "#555555";

// Each machine's cache sizes within the axis, once each: a size that the
// machines of two series share is one mark, not two lines on each other.
std::vector<Mark> cache_marks(const Comparison& comparison, const BlockAxis& blocks, std::uint32_t first_block_kb,
                              std::uint32_t last_block_kb)
{
    std::vector<Mark> marks;
    std::vector<std::vector<std::size_t>> owners; // the series whose machines have each mark's size
    std::size_t series_with_machines = 0;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        bool has_machine = false;
        for (const std::size_t run : comparison.series[index].series.runs) {
            const std::optional<MachineFacts>& machine = comparison.inputs[run].machine;
            if (!machine) {
                continue;
            }
            has_machine = true;
            for (const Cache& cache : machine->caches) {
                if (cache.size_kb < first_block_kb || cache.size_kb > last_block_kb) {
                    continue; // the caption names it
                }
                const std::string text = cache_text(cache);
                const auto found
                    = std::find_if(marks.begin(), marks.end(), [&](const Mark& mark) { return mark.text == text; });
                if (found == marks.end()) {
                    marks.push_back({block_x(blocks, static_cast<double>(cache.size_kb)), text, cache_colour, true});
                    owners.push_back({index});
                    continue;
                }
                std::vector<std::size_t>& owner = owners[static_cast<std::size_t>(found - marks.begin())];
                if (owner.back() != index) {
                    owner.push_back(index);
                }
            }
        }
        series_with_machines += has_machine ? 1 : 0;
    }
    for (std::size_t index = 0; index < marks.size(); ++index) {
        if (owners[index].size() == 1 && series_with_machines > 1) {
            marks[index].colour = series_colour(owners[index].front());
        }
    }
    return marks;
}

// Where a cache level ends: the last block size before each series' rate
// steps down for real, as the comparison found it.
std::vector<Mark> step_marks(const Comparison& comparison, const BlockAxis& blocks, Benchmark benchmark,
                             Operation operation)
{
    std::vector<Mark> marks;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        for (const SweepSteps& sweep : comparison.series[index].sweeps) {
            if (sweep.benchmark != benchmark || sweep.operation != operation) {
                continue;
            }
            for (const std::uint32_t block_kb : sweep.step_down_blocks) {
                marks.push_back({block_x(blocks, block_kb), concat({std::to_string(block_kb), " KiB"}),
                                 series_colour(index), false});
            }
        }
    }
    return marks;
}

// Each series' rate in each cache level of its machine, as the comparison
// has it: a thick pale segment at the rate's height across the block sizes
// the level counts, named after the level beside it where a free place is.
void draw_level_rates(std::string& out, const RateAxis& axis, const BlockAxis& blocks, const Comparison& comparison,
                      Benchmark benchmark, Operation operation, PlotContents& contents)
{
    struct Segment {
        std::size_t series = 0;
        std::string name;
        double first_x = 0;
        double last_x = 0;
        double y = 0;
    };
    std::vector<Segment> segments;
    const double left = axis.box.left;
    const double right = axis.box.left + axis.box.width;
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        for (const LevelSummary& level : comparison.series[index].levels) {
            for (const SweepAtLevel& sweep : level.sweeps) {
                if (sweep.benchmark != benchmark || sweep.operation != operation || !sweep.rate
                    || sweep.blocks_kb.empty()) {
                    continue;
                }
                // A little past the end block sizes, so that one alone shows.
                segments.push_back({index, level.span.name,
                                    std::max(left, block_x(blocks, sweep.blocks_kb.front()) - level_segment_overhang),
                                    std::min(right, block_x(blocks, sweep.blocks_kb.back()) + level_segment_overhang),
                                    rate_y(axis, sweep.rate->rate_mb_per_s)});
            }
        }
    }
    for (const Segment& segment : segments) {
        append(out,
               "<path class=\"level-rate\" d=\"M%.1f %.1fL%.1f %.1f\" stroke=\"%s\" stroke-width=\"%g\" "
               "stroke-opacity=\"0.4\"/>\n",
               segment.first_x, segment.y, segment.last_x, segment.y, series_colour(segment.series),
               level_segment_width);
        contents.areas.push_back({segment.first_x, segment.y - level_segment_width / 2, segment.last_x,
                                  segment.y + level_segment_width / 2});
    }
    const Area plot{left, axis.box.top, right, axis.box.top + axis.box.height};
    for (const Segment& segment : segments) {
        const double width = text_width(segment.name, level_font_size);
        const std::optional<Area> spot
            = place_level_label(width, level_font_size + level_label_extra_height, segment.first_x, segment.last_x,
                                segment.y, level_label_reach, plot, contents, level_label_gap);
        if (!spot) {
            continue; // the segment's colour and span still tell it; the table names it
        }
        contents.areas.push_back(*spot);
        append(out,
               "<text class=\"level-label\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" stroke=\"#ffffff\" "
               "stroke-width=\"3\" paint-order=\"stroke\" fill=\"%s\">%s</text>\n",
               spot->left, spot->top + level_label_baseline_em * level_font_size, level_font_size,
               series_colour(segment.series), xml_text(segment.name).c_str());
    }
}

// The block sizes along the bottom: a grid line at each, labels where they fit.
void draw_block_ticks(std::string& out, const RateAxis& axis, const BlockAxis& blocks,
                      const std::vector<std::uint32_t>& block_sizes_kb)
{
    std::vector<double> centres;
    std::vector<double> widths;
    for (const std::uint32_t block_kb : block_sizes_kb) {
        centres.push_back(block_x(blocks, block_kb));
        widths.push_back(text_width(std::to_string(block_kb), tick_font_size));
    }
    const std::vector<bool> labelled = labelled_ticks(centres, widths, block_label_gap);
    const double bottom = axis.box.top + axis.box.height;
    for (std::size_t index = 0; index < block_sizes_kb.size(); ++index) {
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#efefef\"/>\n",
               centres[index], axis.box.top, centres[index], bottom);
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444444\"/>\n", centres[index],
               bottom, centres[index], bottom + (labelled[index] ? labelled_tick_length : tick_length));
        if (labelled[index]) {
            append(
                out,
                "<text class=\"block-label\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%u</text>\n",
                centres[index], bottom + block_label_drop, tick_font_size, block_sizes_kb[index]);
        }
    }
    append(out,
           "<text class=\"axis-title\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">"
           "block size (KiB, base-2 scale)</text>\n",
           axis.box.left + axis.box.width / 2, bottom + axis_title_drop, axis_title_font_size);
}

// A sweep panel's plot: its axes, and the rows its mark labels took.
struct SweepPlot {
    RateAxis axis;
    BlockAxis blocks;
    std::vector<Mark> marks; // cache sizes and step-downs, left to right
    std::vector<LabelSpot> spots; // one per mark
    double below_labels = 0; // the height below every row of labels
};

std::vector<std::uint32_t> block_sizes_of(const Comparison& comparison, const std::vector<std::size_t>& rows)
{
    std::vector<std::uint32_t> block_sizes_kb;
    block_sizes_kb.reserve(rows.size());
    for (const std::size_t row : rows) {
        block_sizes_kb.push_back(comparison.rows[row].block_kb);
    }
    return block_sizes_kb;
}

// The machine's cache sizes beside the measured steps, labelled left to
// right in rows of their own above the curves, and the rate axis under them.
SweepPlot sweep_plot(const PlotBox& box, const Comparison& comparison, const std::vector<std::size_t>& rows,
                     const std::vector<std::uint32_t>& block_sizes_kb, Benchmark benchmark, Operation operation)
{
    SweepPlot plot;
    plot.blocks = block_axis(block_sizes_kb.front(), block_sizes_kb.back(), box.left, box.width);
    plot.marks = cache_marks(comparison, plot.blocks, block_sizes_kb.front(), block_sizes_kb.back());
    const std::vector<Mark> steps = step_marks(comparison, plot.blocks, benchmark, operation);
    plot.marks.insert(plot.marks.end(), steps.begin(), steps.end());
    std::stable_sort(plot.marks.begin(), plot.marks.end(),
                     [](const Mark& one, const Mark& other) { return one.x < other.x; });
    std::vector<MarkLabel> labels;
    labels.reserve(plot.marks.size());
    for (const Mark& mark : plot.marks) {
        labels.push_back({mark.x, text_width(mark.text, mark_font_size)});
    }
    plot.spots = place_mark_labels(labels, box.left + mark_label_inset, box.left + box.width - mark_label_inset,
                                   mark_label_gap);
    const int label_rows = rows_taken(plot.spots);
    plot.axis = rate_axis(box, highest_figure(comparison, rows),
                          label_rows == 0 ? 0 : label_rows * mark_row_height + mark_rows_clearance);
    plot.below_labels = label_rows == 0 ? plot.axis.box.top : mark_row_top(plot.axis, label_rows) + below_mark_rows;
    return plot;
}

// Each mark's line, up to its label or below every row where a label is in
// its way; what they take is noted in `contents` for the level names.
void draw_mark_lines(std::string& out, const SweepPlot& plot, PlotContents& contents)
{
    const PlotBox& box = plot.axis.box;
    for (std::size_t index = 0; index < plot.marks.size(); ++index) {
        const Mark& mark = plot.marks[index];
        const double top
            = plot.spots[index].line_reaches ? mark_row_top(plot.axis, plot.spots[index].row) : plot.below_labels;
        draw_mark_line(out, plot.axis, mark.cache ? "cache-mark" : "step-down", mark.x, top, mark.cache ? "2 2" : "5 4",
                       mark.colour);
    }
    contents.areas.push_back({box.left, box.top, box.left + box.width, plot.below_labels});
    for (const Mark& mark : plot.marks) {
        contents.strokes.push_back({mark.x, box.top, mark.x, box.top + box.height});
    }
}

// One rate of a series' curve at x: its repeats' spread and its error bar,
// noted in `contents`.
void draw_rate_marks(std::string& out, const SweepPlot& plot, const ComparedSeries& series, const SeriesRate& rate,
                     double x, std::size_t index, PlotContents& contents)
{
    const RateAxis& axis = plot.axis;
    const Summary& summary = rate.summary;
    const char* colour = series_colour(index);
    if (series.series.runs.size() > 1) {
        draw_spread(out, axis, x, summary.minimum_mb_per_s, summary.maximum_mb_per_s, colour, index);
        contents.areas.push_back({x - outlined_spread_half_width, rate_y(axis, summary.maximum_mb_per_s),
                                  x + outlined_spread_half_width, rate_y(axis, summary.minimum_mb_per_s)});
    }
    if (rate.bounds) {
        // Open to the frame, unless a label is in the way of the whisker or
        // of its arrowhead, 3 pixels to either side.
        const double open_top = crosses_a_label(plot.spots, x, open_bar_clearance) ? plot.below_labels : axis.box.top;
        draw_error_bar(out, axis, x, *rate.bounds, open_top, colour);
        const double high = std::isfinite(rate.bounds->high_mb_per_s)
            ? std::max(open_top, rate_y(axis, rate.bounds->high_mb_per_s))
            : open_top;
        contents.areas.push_back({x - error_bar_cap_half_width, high, x + error_bar_cap_half_width,
                                  rate_y(axis, rate.bounds->low_mb_per_s)});
    }
}

// A series' curve through its medians, a gap where a block size has no
// finite rate ("Inf" or "NaN" written at the foot instead, stacked over the
// words of earlier series), its points on top.
void draw_curve(std::string& out, const SweepPlot& plot, const ComparedSeries& series, std::size_t index,
                const std::vector<std::size_t>& rows, const std::vector<std::uint32_t>& block_sizes_kb,
                std::vector<std::size_t>& non_finite_stack, PlotContents& contents)
{
    const RateAxis& axis = plot.axis;
    const char* colour = series_colour(index);
    std::string path;
    std::string points;
    bool pen_down = false;
    double last_x = 0;
    double last_y = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const SeriesRate& rate = series.rates[rows[at]];
        const Summary& summary = rate.summary;
        const double x = block_x(plot.blocks, block_sizes_kb[at]);
        if (summary.present_count == 0 || summary.finite_count == 0) {
            if (summary.present_count != 0) {
                const std::string word = rate_text(summary.median_mb_per_s);
                const double width = text_width(word, non_finite_font_size);
                const double foot = axis.box.top + axis.box.height
                    - non_finite_row_height * static_cast<double>(non_finite_stack[at]);
                contents.areas.push_back({x - width, foot - non_finite_text_height, x + width, foot});
                draw_non_finite(out, axis, word, x, non_finite_stack[at]++, colour);
            }
            pen_down = false; // a gap where there is no rate to draw
            continue;
        }
        const double y = rate_y(axis, summary.median_mb_per_s);
        append(path, "%s%.1f %.1f ", pen_down ? "L" : "M", x, y);
        if (pen_down) {
            contents.strokes.push_back({last_x, last_y, x, y});
        }
        pen_down = true;
        last_x = x;
        last_y = y;
        contents.areas.push_back({x - point_radius, y - point_radius, x + point_radius, y + point_radius});
        draw_rate_marks(out, plot, series, rate, x, index, contents);
        append(points, "<circle class=\"point\" cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"/>\n", x, y, point_radius,
               colour);
    }
    if (!path.empty()) {
        path.pop_back();
        append(out, "<path class=\"curve\" d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%g\"/>\n", path.c_str(),
               colour, curve_width);
    }
    out += points;
}

// Named after the benchmarks that ran: FIXflow, REALflow or both.
std::string kernels_title(const Comparison& comparison, const std::vector<std::size_t>& rows)
{
    std::string benchmarks;
    for (const std::size_t row : rows) {
        const Benchmark benchmark = comparison.rows[row].benchmark;
        const std::string name = concat({benchmark_name(benchmark), " ", kind_words(benchmark)});
        if (benchmarks.find(name) == std::string::npos) {
            benchmarks += (benchmarks.empty() ? "" : ", ") + name;
        }
    }
    return "Kernels (" + benchmarks + ")";
}

// One series' bar of one kernel row, with its spread and error bar; "Inf" or
// "NaN" at the foot for a rate that is not finite.
void draw_kernel_bar(std::string& out, const RateAxis& axis, const ComparedSeries& series, std::size_t index,
                     std::size_t row, double bar_left, double bar_width)
{
    const SeriesRate& rate = series.rates[row];
    const Summary& summary = rate.summary;
    const double middle = bar_left + bar_width / 2;
    const char* colour = series_colour(index);
    if (summary.present_count == 0) {
        return;
    }
    if (summary.finite_count == 0) {
        draw_non_finite(out, axis, rate_text(summary.median_mb_per_s), middle, 0, colour);
        return;
    }
    const double bottom = axis.box.top + axis.box.height;
    const double y = rate_y(axis, summary.median_mb_per_s);
    append(out, "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", bar_left, y,
           bar_width, bottom - y, colour);
    if (series.series.runs.size() > 1) {
        draw_spread(out, axis, middle, summary.minimum_mb_per_s, summary.maximum_mb_per_s, "#222222", std::nullopt);
    }
    if (rate.bounds) {
        draw_error_bar(out, axis, middle, *rate.bounds, axis.box.top, "#222222");
    }
}

// The kernel's name under its group; each benchmark's name under its first
// kernel, a rule between the two.
void draw_kernel_names(std::string& out, const RateAxis& axis, const Comparison& comparison,
                       const std::vector<std::size_t>& rows, std::size_t at, double group_left, double group_width)
{
    const RowKey& key = comparison.rows[rows[at]];
    const double bottom = axis.box.top + axis.box.height;
    append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%s</text>\n",
           group_left + group_width / 2, bottom + kernel_name_drop, kernel_font_size, kernel_words(key.operation));
    if (at != 0 && key.benchmark == comparison.rows[rows[at - 1]].benchmark) {
        return;
    }
    append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n",
           group_left + benchmark_name_inset, bottom + benchmark_name_drop, benchmark_font_size,
           benchmark_name(key.benchmark));
    if (at != 0) {
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444444\"/>\n", group_left,
               axis.box.top, group_left, bottom + benchmark_rule_drop);
    }
}

} // namespace

std::string cache_text(const Cache& cache)
{
    return concat({"L", std::to_string(cache.level), cache.type == CacheType::data ? "d " : " ",
                   std::to_string(cache.size_kb), " KiB"});
}

void draw_sweep_panel(std::string& out, double panel_left, double panel_top, const Comparison& comparison,
                      Benchmark benchmark, Operation operation)
{
    const std::vector<std::size_t> rows = row_indices(comparison, true, benchmark, operation);
    const std::vector<std::uint32_t> block_sizes_kb = block_sizes_of(comparison, rows);
    draw_panel_title(out, panel_left + plot_margin_left, panel_top + panel_title_baseline,
                     std::string(benchmark_name(benchmark)) + " " + operation_name(operation) + " ("
                         + kind_words(benchmark) + " blocks)");
    const PlotBox box{panel_left + plot_margin_left, panel_top + plot_top_offset,
                      sweep_panel_width - plot_margin_left - plot_margin_right,
                      sweep_panel_height - plot_top_offset - sweep_room_below_plot};
    const SweepPlot plot = sweep_plot(box, comparison, rows, block_sizes_kb, benchmark, operation);
    draw_rate_axis(out, plot.axis);
    draw_block_ticks(out, plot.axis, plot.blocks, block_sizes_kb);
    // What is drawn in the plot, for the level names to keep clear of.
    PlotContents contents;
    draw_mark_lines(out, plot, contents);
    std::vector<std::size_t> non_finite_stack(rows.size(), 0);
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        draw_curve(out, plot, comparison.series[index], index, rows, block_sizes_kb, non_finite_stack, contents);
    }
    draw_level_rates(out, plot.axis, plot.blocks, comparison, benchmark, operation, contents);
    for (std::size_t index = 0; index < plot.marks.size(); ++index) {
        const Mark& mark = plot.marks[index];
        draw_mark_label(out, plot.axis, mark.cache ? "cache-label" : "step-label", plot.spots[index], mark.text,
                        mark.colour);
    }
}

void draw_kernel_panel(std::string& out, double panel_top, double panel_width, const Comparison& comparison)
{
    const std::vector<std::size_t> rows = row_indices(comparison, false, Benchmark::fix_flow, Operation::copy);
    draw_panel_title(out, plot_margin_left, panel_top + panel_title_baseline, kernels_title(comparison, rows));
    const PlotBox box{plot_margin_left, panel_top + plot_top_offset, panel_width - plot_margin_left - plot_margin_right,
                      kernel_panel_height - plot_top_offset - kernel_room_below_plot};
    const RateAxis axis = rate_axis(box, highest_figure(comparison, rows), 0);
    draw_rate_axis(out, axis);

    const double group_width = box.width / static_cast<double>(rows.size());
    const double bar_width = group_width * bar_share_of_group / static_cast<double>(comparison.series.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const double group_left = box.left + static_cast<double>(at) * group_width;
        for (std::size_t index = 0; index < comparison.series.size(); ++index) {
            const double bar_left
                = group_left + group_width * bar_margin_of_group + static_cast<double>(index) * bar_width;
            draw_kernel_bar(out, axis, comparison.series[index], index, rows[at], bar_left, bar_width);
        }
        draw_kernel_names(out, axis, comparison, rows, at, group_left, group_width);
    }
}
