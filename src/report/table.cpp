// Laying out the text report in aligned columns. It only formats what the
// comparison holds; no rate is rounded other than to vantrel's two decimals.
#include "report/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/text.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// Columns two blanks apart, the first `left_columns` aligned left and the
// rest right, with no blanks at the end of a line.
std::string aligned(const Cells& rows, std::size_t left_columns)
{
    // Widths need every row before the first line can be written, hence two passes over the cells.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: the list only ever grows, and a new column starts at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // Cannot go below zero, as the first pass made each width at least as large as any
            // cell in its column.
            const std::string padding(widths[column] - row[column].size(), ' ');
            line += column == 0 ? "" : "  ";
            line += column < left_columns ? row[column] + padding : padding + row[column];
        }
        // For a line of blanks only, find_last_not_of gives npos; adding 1 wraps to 0, and the
        // whole line is erased as it should be.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

std::string ratio_text(const Summary& first, const Summary& other)
{
    // Written as a negated comparison so that a NaN median is turned away along with zero and
    // negative ones. A dash then stands where a quotient would mean nothing.
    if (first.finite_count == 0 || other.finite_count == 0 || !(first.median_mb_per_s > 0)) {
        return "-";
    }
    // Relative to the first series: medians of 400 there and 500 here give 1.25, so above 1 is
    // faster than the first.
    return fixed_text(other.median_mb_per_s / first.median_mb_per_s, 2);
}

std::string percent_text(const std::optional<double>& percent)
{
    // An absent value shows as a dash, which keeps it apart from a real 0.0.
    return percent ? fixed_text(*percent, 1) : "-";
}

std::string block_text(const RowKey& key)
{
    // Kernels get an empty cell, not a dash: a block size does not apply to them, rather than
    // being missing.
    return is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "";
}

// CPU model, CPU used and date, as far as the file gives them. The file's
// values are text from outside: escaped before they reach a terminal.
std::string machine_text(const MachineFacts& machine)
{
    std::string text = display_name(machine.cpu_model);
    if (machine.cpu) {
        // The comma depends on what is already there, so a file without a CPU model starts with
        // the cpu number and no stray separator.
        text += (text.empty() ? "" : ", ") + concat({"cpu ", std::to_string(*machine.cpu)});
    }
    if (!machine.date.empty()) {
        text += (text.empty() ? "" : ", ") + display_name(machine.date);
    }
    return text;
}

} // namespace

std::string legend_text(const Comparison& comparison)
{
    std::string text;
    for (const SeriesView& series : comparison.series) {
        text += series.tag + " " + series.name + "\n";
        // A series holds indices into comparison.inputs, not the runs themselves, so both must
        // come from the same comparison.
        for (const std::size_t run : series.series.runs) {
            const InputView& input = comparison.inputs[run];
            const std::string machine = input.machine ? machine_text(*input.machine) : "";
            // An input with no known machine facts adds no line at all.
            if (!machine.empty()) {
                // Only a series of several runs needs the input's label here, to tell which run
                // each machine line belongs to.
                text += "    " + (series.series.runs.size() > 1 ? input.label + ": " : "") + machine + "\n";
            }
        }
    }
    return text;
}

std::string table_text(const Comparison& comparison)
{
    Cells rows;
    // Must stay in step with the cells below, column by column. Two series take 3 + 2 + 2 + 1 = 8
    // columns without repeats and 3 + 6 + 6 + 1 = 16 with them; the odd one is the ratio, which
    // the first series does not have.
    std::vector<std::string> heading{"benchmark", "operation", "block Kb"};
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const std::string& tag = comparison.series[index].tag;
        // One setting for the whole table: if the comparison has repeats, a series of a single run
        // gets the six columns too.
        if (comparison.repeats) {
            heading.insert(heading.end(), {tag + " median", "min", "max", "spread %", "clock %", "runs"});
        } else {
            heading.insert(heading.end(), {tag + " Mb/s", "+/-%"});
        }
        if (index != 0) {
            heading.push_back(concat({tag, "/", comparison.series.front().tag}));
        }
    }
    rows.push_back(heading);
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const RowKey& key = comparison.rows[row];
        std::vector<std::string> cells{benchmark_name(key.benchmark), operation_name(key.operation), block_text(key)};
        // The base of every ratio in this row. A comparison with rows must have at least one
        // series, or front() has nothing to return.
        const Summary& first = comparison.series.front().rates[row].summary;
        for (std::size_t index = 0; index < comparison.series.size(); ++index) {
            // The rates of each series are parallel to comparison.rows, so the same index finds
            // the same benchmark, operation and block size.
            const SeriesRate& rate = comparison.series[index].rates[row];
            const Summary& summary = rate.summary;
            const bool present = summary.present_count != 0;
            const bool finite = summary.finite_count != 0;
            if (comparison.repeats) {
                // A rate that is present but not finite still shows here as its word, while
                // minimum and maximum turn to dashes because they cover finite rates only.
                cells.push_back(present ? rate_text(summary.median_mb_per_s) : "-");
                cells.push_back(finite ? rate_text(summary.minimum_mb_per_s) : "-");
                cells.push_back(finite ? rate_text(summary.maximum_mb_per_s) : "-");
                cells.push_back(percent_text(rate.spread_percent));
                cells.push_back(percent_text(rate.clock_percent));
                // Finite rates out of all runs of the series: 2/3 means that one of three runs had
                // no usable rate for this row.
                cells.push_back(concat({std::to_string(summary.finite_count), "/",
                                        std::to_string(comparison.series[index].series.runs.size())}));
            } else {
                // A series of one run: its line as read.
                const InputRate& line = comparison.inputs[comparison.series[index].series.runs.front()].rates[row];
                cells.push_back(line.present ? line.text : "-");
                cells.push_back(percent_text(line.uncertainty_percent));
            }
            if (index != 0) {
                cells.push_back(ratio_text(first, summary));
            }
        }
        rows.push_back(cells);
    }
    // The two name columns are aligned left; the block size and all the figures go right, so that
    // their digits line up.
    return aligned(rows, 2);
}

std::string notes_text(const Comparison& comparison)
{
    std::string text;
    // Up to three notes for each input, independent of one another; an input with nothing to
    // report adds no text, and the result may be empty.
    for (const InputView& input : comparison.inputs) {
        const CoarseLines& coarse = input.coarse;
        if (coarse.count != 0) {
            text += concat({input.label, ": ", std::to_string(coarse.count), coarse.count == 1 ? " line" : " lines",
                            " under ", std::to_string(coarse_units), " clock units"});
            // The parts up to the line end build a single sentence, each added only if its value
            // is known.
            if (coarse.worst_percent) {
                text += concat({" (worst +/-", fixed_text(*coarse.worst_percent, 1), "%)"});
            }
            if (coarse.inf_count != 0) {
                text += concat({", ", std::to_string(coarse.inf_count), " of them Inf (under one unit)"});
            }
            if (coarse.gigabytes_per_pass_needed) {
                // With Inf lines among the coarse ones the promise is narrowed to the finite
                // lines.
                text += concat({"; -g ", std::to_string(*coarse.gigabytes_per_pass_needed), " would time every",
                                coarse.inf_count != 0 ? " finite" : "", " line for ", std::to_string(coarse_units),
                                " units or more"});
            }
            text += "\n";
        }
        // Tested outside the block above, since an input may have unrepeated sweep lines without
        // any line counted as coarse.
        if (coarse.unrepeated_count != 0) {
            text += concat({input.label, ": ", std::to_string(coarse.unrepeated_count),
                            coarse.unrepeated_count == 1 ? " sweep line" : " sweep lines", " of ",
                            std::to_string(coarse.first_unrepeated_block_kb),
                            " Kb blocks and up: no repetition: the block is larger than -g ",
                            std::to_string(input.gigabytes_per_pass.value_or(0)),
                            " gigabytes, so their rates time nothing\n"});
        }
        if (input.kernel_warning) {
            const KernelCacheWarning& warning = *input.kernel_warning;
            text += concat({input.label, ": warning: the kernels' three arrays of ",
                            std::to_string(warning.megabytes_per_array),
                            " Mb are under four times the last-level cache (", std::to_string(warning.cache_kb),
                            " Kb), so they partly time the cache; use -m ",
                            std::to_string(warning.megabytes_per_array_needed), " or more\n"});
        }
    }
    return text;
}

std::string plateau_text(const Comparison& comparison)
{
    std::string text;
    for (const SeriesView& series : comparison.series) {
        for (const SweepSteps& sweep : series.sweeps) {
            text += series.tag + " " + benchmark_name(sweep.benchmark) + " " + operation_name(sweep.operation) + "\n";
            // Gathered apart from `text`, so that a sweep without plateaus can get one sentence in
            // their place.
            std::string rows;
            for (const Plateau& plateau : sweep.plateaus) {
                char row[160];
                // The widths are minimums that line up the usual values; a larger block size
                // pushes its row to the right but is printed whole.
                std::snprintf(row, sizeof row, "  %7u .. %7u Kb  %10s Mb/s\n", plateau.first_block_kb,
                              plateau.last_block_kb, rate_text(plateau.median_mb_per_s).c_str());
                rows += row;
            }
            text += sweep.plateaus.empty() ? "  none: the rate holds over no two block sizes\n" : rows;
            std::string steps;
            for (const std::uint32_t block_kb : sweep.step_down_blocks) {
                steps += (steps.empty() ? "" : ", ") + std::to_string(block_kb) + " Kb";
            }
            // Written for every sweep, with "none" where the rate never steps down, so that the
            // reader can tell this from a sweep that was not looked at.
            text += "  steps down after: " + (steps.empty() ? std::string("none") : steps) + "\n";
        }
    }
    // Without sweeps there is no heading either, and report_text leaves the section out.
    if (text.empty()) {
        return text;
    }
    // The fixed words take 133 characters and %g at most 13, so 200 hold any tolerance.
    char heading[200];
    std::snprintf(heading, sizeof heading,
                  "Plateaus: two or more block sizes whose rates stay within %g%% of their median\n"
                  "or within their clock bounds; a step down is beyond both\n",
                  comparison.tolerance_percent);
    return heading + text;
}

std::string report_text(const Comparison& comparison)
{
    // Every part ends with its own line break, so one more between two parts makes a blank line.
    // Notes and plateaus bring theirs only when they have text, which leaves no blank line at the
    // end.
    std::string text = legend_text(comparison) + "\n" + table_text(comparison);
    const std::string notes = notes_text(comparison);
    text += notes.empty() ? "" : "\n" + notes;
    const std::string plateaus = plateau_text(comparison);
    return plateaus.empty() ? text : text + "\n" + plateaus;
}
