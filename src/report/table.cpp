// Laying out the text report in aligned columns. It only formats what the
// series summaries give; no rate is rounded other than to vantrel's two decimals.
#include "report/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/plateau.h"
#include "report/text.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// Columns two blanks apart, the first `left_columns` aligned left and the
// rest right, with no blanks at the end of a line.
std::string aligned(const Cells& rows, std::size_t left_columns)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::string padding(widths[column] - row[column].size(), ' ');
            line += column == 0 ? "" : "  ";
            line += column < left_columns ? row[column] + padding : padding + row[column];
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

std::string ratio_text(const Summary& first, const Summary& other)
{
    if (first.finite_count == 0 || other.finite_count == 0 || !(first.median_mb_per_s > 0)) {
        return "-";
    }
    return fixed_text(other.median_mb_per_s / first.median_mb_per_s, 2);
}

std::string block_text(const RowKey& key)
{
    return is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "";
}

std::string gigabytes_text(const std::vector<SavedRun>& runs, const Series& series)
{
    std::vector<std::int64_t> gigabytes;
    for (const std::size_t run : series.runs) {
        for (const std::int64_t value : runs[run].gigabytes_per_pass) {
            if (std::find(gigabytes.begin(), gigabytes.end(), value) == gigabytes.end()) {
                gigabytes.push_back(value);
            }
        }
    }
    std::string text;
    for (const std::int64_t value : gigabytes) {
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    }
    return text.empty() ? "" : text + "Gb per pass";
}

} // namespace

std::string series_tag(std::size_t index)
{
    return concat({"[", std::to_string(index + 1), "]"});
}

std::string series_name(const std::vector<SavedRun>& runs, const Series& series)
{
    std::string text;
    for (const std::size_t run : series.runs) {
        text += (text.empty() ? "" : ", ") + input_label(runs[run].name);
    }
    const std::string gigabytes = gigabytes_text(runs, series);
    return gigabytes.empty() ? text : text + " (" + gigabytes + ")";
}

std::string legend_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series)
{
    std::string text;
    for (std::size_t index = 0; index < series.size(); ++index) {
        text += series_tag(index) + " " + series_name(runs, series[index]) + "\n";
    }
    return text;
}

std::string table_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series, bool repeats)
{
    Cells rows;
    std::vector<std::string> heading{"benchmark", "operation", "block Kb"};
    for (std::size_t index = 0; index < series.size(); ++index) {
        const std::string tag = series_tag(index);
        if (repeats) {
            heading.insert(heading.end(), {tag + " median", "min", "max", "spread %", "runs"});
        } else {
            heading.push_back(tag + " Mb/s");
        }
        if (index != 0) {
            heading.push_back(concat({tag, "/", series_tag(0)}));
        }
    }
    rows.push_back(heading);
    for (const RowKey& key : union_rows(runs)) {
        std::vector<std::string> row{benchmark_name(key.benchmark), operation_name(key.operation), block_text(key)};
        const Summary first = summarize(runs, series.front(), key);
        for (std::size_t index = 0; index < series.size(); ++index) {
            const Summary summary = summarize(runs, series[index], key);
            const bool present = summary.present_count != 0;
            const bool finite = summary.finite_count != 0;
            row.push_back(present ? rate_text(summary.median_mb_per_s) : "-");
            if (repeats) {
                const auto spread = spread_percent(summary);
                row.push_back(finite ? rate_text(summary.minimum_mb_per_s) : "-");
                row.push_back(finite ? rate_text(summary.maximum_mb_per_s) : "-");
                row.push_back(spread ? fixed_text(*spread, 1) : "-");
                row.push_back(
                    concat({std::to_string(summary.finite_count), "/", std::to_string(series[index].runs.size())}));
            }
            if (index != 0) {
                row.push_back(ratio_text(first, summary));
            }
        }
        rows.push_back(row);
    }
    return aligned(rows, 2);
}

std::string plateau_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series, double tolerance_percent)
{
    std::string text;
    for (std::size_t index = 0; index < series.size(); ++index) {
        for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
            for (const Operation operation : {Operation::writing, Operation::reading}) {
                const std::vector<SweepPoint> points = sweep_points(runs, series[index], benchmark, operation);
                if (points.empty()) {
                    continue;
                }
                text += series_tag(index) + " " + benchmark_name(benchmark) + " " + operation_name(operation) + "\n";
                const std::vector<Plateau> plateaus = find_plateaus(points, tolerance_percent);
                std::string rows;
                for (const Plateau& plateau : plateaus) {
                    char row[160];
                    std::snprintf(row, sizeof row, "  %7u .. %7u Kb  %10s Mb/s\n", plateau.first_block_kb,
                                  plateau.last_block_kb, rate_text(plateau.median_mb_per_s).c_str());
                    rows += row;
                }
                text += plateaus.empty() ? "  none: the rate holds over no two block sizes\n" : rows;
                std::string steps;
                for (const std::uint32_t block_kb : step_down_blocks(plateaus)) {
                    steps += (steps.empty() ? "" : ", ") + std::to_string(block_kb) + " Kb";
                }
                text += "  steps down after: " + (steps.empty() ? std::string("none") : steps) + "\n";
            }
        }
    }
    if (text.empty()) {
        return text;
    }
    char heading[160];
    std::snprintf(heading, sizeof heading,
                  "Plateaus: two or more block sizes whose rates hold within %g%% of their median\n",
                  tolerance_percent);
    return heading + text;
}

std::string report_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series, bool repeats,
                        double tolerance_percent)
{
    std::string text = legend_text(runs, series) + "\n" + table_text(runs, series, repeats);
    const std::string plateaus = plateau_text(runs, series, tolerance_percent);
    return plateaus.empty() ? text : text + "\n" + plateaus;
}
