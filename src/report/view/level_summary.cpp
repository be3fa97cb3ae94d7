// Setting the programs' level figures beside each other. It takes every
// figure from the comparisons as they computed it; it adds none.
#include "report/view/level_summary.h"

#include <algorithm>

#include "report/read/text.h"
#include "report/view/table.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// One row: what the figure measures, the figure with its unit, a second
// figure (GB/s or cycles) and the spread over the series' runs.
struct LevelRow {
    std::string level;
    std::string measures;
    std::string figure;
    std::string second;
    std::string spread;
};

std::string spread_text(const std::optional<double>& percent)
{
    return percent ? fixed_text(*percent, 1) : "-";
}

std::string gigabytes_text(double mebibytes_per_second)
{
    return concat({fixed_text(mebibytes_per_second * bytes_per_megabyte / bytes_per_gigabyte_si, 2), " GB/s"});
}

// vantrel's sweeps: FIXsweep stores and loads 4-byte integers; REALsweep
// loads 8-byte numbers and stores 4-byte zeros over them.
std::string scalar_text(Benchmark benchmark, Operation operation)
{
    const bool loads = operation == Operation::reading;
    const char* bytes = loads && benchmark == Benchmark::real_sweep ? "8-byte" : "4-byte";
    return concat({"one core's scalar ", bytes, loads ? " loads (" : " stores (", benchmark_name(benchmark), ")"});
}

void add_vantrel_rows(std::vector<LevelRow>& rows, const ComparedSeries& series)
{
    for (const LevelSummary& level : series.levels) {
        for (const SweepAtLevel& sweep : level.sweeps) {
            if (sweep.rate) {
                rows.push_back({level.span.name, scalar_text(sweep.benchmark, sweep.operation),
                                concat({rate_text(sweep.rate->rate_mb_per_s), " MiB/s"}),
                                gigabytes_text(sweep.rate->rate_mb_per_s), spread_text(sweep.spread_percent)});
            }
        }
    }
}

void add_companion_rows(std::vector<LevelRow>& rows, const CompanionComparison& comparison,
                        const CompanionSeries& series)
{
    const bool latency = comparison.program == Companion::latency;
    std::string width;
    for (const std::size_t index : series.series.runs) {
        width = width.empty() ? comparison.runs[index].width : width;
    }
    for (const CompanionLevel& level : series.levels) {
        if (latency) {
            rows.push_back({level.span.name, concat({"latency of one load, ", level.kind, " pages"}),
                            concat({fixed_text(level.value, 3), " ns"}),
                            concat({fixed_text(level.per_cycle, 2), " cycles"}), spread_text(level.spread_percent)});
        } else {
            rows.push_back({level.span.name, concat({"one core's wide ", level.kind, " (", width, ")"}),
                            concat({fixed_text(level.value, 1), " MiB/s"}), gigabytes_text(level.value),
                            spread_text(level.spread_percent)});
        }
    }
}

// The aggregate of every core at once, on the most cores each level and
// operation ran with; a scaling run names L1 what the machine file calls L1d.
void add_scaling_rows(std::vector<LevelRow>& rows, const CompanionComparison& comparison, const CompanionSeries& series)
{
    for (const AllCoreFigure& most : all_core_figures(comparison, series)) {
        const std::size_t blank = most.kind.find(' ');
        std::string level = most.kind.substr(0, blank);
        level = level == "L1" ? "L1d" : level;
        const std::string operation = blank == std::string::npos ? "" : most.kind.substr(blank + 1);
        rows.push_back({level, concat({"all ", std::to_string(most.cores), " cores' ", operation, " (aggregate)"}),
                        concat({fixed_text(most.figure->median, 1), " MiB/s"}), gigabytes_text(most.figure->median),
                        // Over the runs, as the levels' spreads are: none for one run.
                        spread_text(series.series.runs.size() > 1 ? most.figure->spread_percent : std::nullopt)});
    }
}

// The levels in the order the machine has them, whichever program gave
// them first.
std::vector<std::string> level_order(const std::vector<LevelRow>& rows)
{
    std::vector<std::string> order;
    for (const LevelRow& row : rows) {
        if (std::find(order.begin(), order.end(), row.level) == order.end()) {
            order.push_back(row.level);
        }
    }
    // Memory after every cache, though a program may have reached no cache.
    std::stable_partition(order.begin(), order.end(), [](const std::string& name) { return name != "memory"; });
    return order;
}

std::string series_text(const std::string& tag, const std::vector<LevelRow>& rows)
{
    Cells cells{{"level", "measures", "figure", "", "spread %"}};
    for (const std::string& level : level_order(rows)) {
        bool first = true;
        for (const LevelRow& row : rows) {
            if (row.level == level) {
                cells.push_back({first ? level : "", row.measures, row.figure, row.second, row.spread});
                first = false;
            }
        }
    }
    std::string text = tag + "\n";
    const std::string table = aligned_text(cells, 2);
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        text += "  " + table.substr(start, end - start + 1);
        start = end + 1;
    }
    return text;
}

} // namespace

std::string family_levels_text(const Comparison* vantrel, const std::vector<CompanionComparison>& companions)
{
    std::size_t programs = vantrel
            && std::any_of(vantrel->series.begin(), vantrel->series.end(),
                           [](const ComparedSeries& one) { return !one.levels.empty(); })
        ? 1
        : 0;
    std::size_t series_count = vantrel ? vantrel->series.size() : 0;
    for (const CompanionComparison& companion : companions) {
        programs += companion.program == Companion::scaling
                || std::any_of(companion.series.begin(), companion.series.end(),
                               [](const CompanionSeries& one) { return !one.levels.empty(); })
            ? 1
            : 0;
        series_count = std::max(series_count, companion.series.size());
    }
    if (programs < 2) {
        return "";
    }
    std::string text = "Each level as every program measured it: the median over the block sizes clearly\n"
                       "inside the level, for the n-th input (or group) of each program. vantrel's sweeps\n"
                       "time one core's scalar accesses, vantrel-bandwidth the widest accesses the core\n"
                       "has (with --cores, all cores at once), vantrel-latency one load waiting for the one\n"
                       "before it\n";
    for (std::size_t index = 0; index < series_count; ++index) {
        std::vector<LevelRow> rows;
        // Each program's inputs of this position, named, so that figures of
        // two machines are never taken for one machine's; and the hosts
        // their machine files name, when they differ.
        std::string sources;
        std::vector<std::string> hosts;
        const auto source
            = [&](const std::string& program, const std::string& names, const std::optional<MachineFacts>& machine) {
                  sources += concat({sources.empty() ? "" : "; ", program, ": ", names});
                  if (machine && !machine->host.empty()
                      && std::find(hosts.begin(), hosts.end(), machine->host) == hosts.end()) {
                      hosts.push_back(machine->host);
                  }
              };
        if (vantrel && index < vantrel->series.size()) {
            add_vantrel_rows(rows, vantrel->series[index]);
            source("vantrel", vantrel->series[index].name, vantrel->series[index].machine);
        }
        // The wide bandwidth beside the scalar rates, then the latency.
        for (const Companion program : {Companion::bandwidth, Companion::scaling, Companion::latency}) {
            for (const CompanionComparison& companion : companions) {
                if (companion.program != program || index >= companion.series.size()) {
                    continue;
                }
                const CompanionSeries& series = companion.series[index];
                if (program == Companion::scaling) {
                    add_scaling_rows(rows, companion, series);
                } else {
                    add_companion_rows(rows, companion, series);
                }
                source(companion_program_name(program), series.name, series.machine);
            }
        }
        if (!rows.empty()) {
            std::string tag = concat({series_tag(index), " ", sources});
            if (hosts.size() > 1) {
                std::string named;
                for (const std::string& host : hosts) {
                    named += (named.empty() ? "" : ", ") + display_name(host);
                }
                tag += concat({"\n    warning: their machine files name different hosts (", named,
                               "): these are not one machine's figures"});
            }
            text += series_text(tag, rows);
        }
    }
    return text;
}
