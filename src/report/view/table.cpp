// Laying out the text report in aligned columns. It only formats what the
// comparison holds; no rate is rounded other than to vantrel's two decimals.
#include "report/view/table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "report/read/text.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// After a ratio whose two bands meet.
constexpr std::string_view within_noise_mark = "~";
// After a ratio beyond both bands where a run of either group was disturbed.
constexpr std::string_view disturbed_mark = "?";

// Columns two blanks apart, the first `left_columns` aligned left and the
// rest right, with no blanks at the end of a line.
std::string aligned(const Cells& rows, std::size_t left_columns)
{
    // The first pass finds the widest cell of each column, the second pads to it. Widths count
    // bytes, so columns line up where a character takes one byte.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: the widths grow to the longest row so far and never shrink,
        // and a new column starts at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The width is at least the size of each cell in its column, so this subtraction
            // cannot wrap below zero.
            const std::string padding(widths[column] - row[column].size(), ' ');
            line += column == 0 ? "" : "  ";
            // With a width of 5, the cell "1.29" becomes "1.29 " in a left column and " 1.29" in a
            // right one.
            line += column < left_columns ? row[column] + padding : padding + row[column];
        }
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

// "1.29 ", or "1.00~" within the noise: a blank where the mark would be
// keeps the digits of a column aligned.
std::string ratio_text(const SeriesRate& rate)
{
    // The noise verdict is tested first, so a disturbed run marks a ratio only when the verdict is
    // not within the noise.
    const std::string_view mark = rate.verdict == Verdict::within_noise ? within_noise_mark
        : rate.verdict_disturbed                                        ? disturbed_mark
                                                                        : " ";
    // A missing ratio prints "-" and still takes its mark or blank. In the last column aligned()
    // strips that blank only after padding, so the digits stay in line.
    return concat({rate.ratio_to_first ? fixed_text(*rate.ratio_to_first, 2) : "-", mark});
}

// The optional is empty where no percentage could be given; "-" keeps the cell, so the columns
// after it do not shift.
std::string percent_text(const std::optional<double>& percent)
{
    return percent ? fixed_text(*percent, 1) : "-";
}

// Only sweep rows have a block size; a kernel row gets an empty cell rather than the number in its
// key.
std::string block_text(const RowKey& key)
{
    return is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "";
}

// CPU model, CPU used and date, as far as the file gives them. The file's
// values are text from outside: escaped before they reach a terminal.
std::string machine_text(const MachineFacts& machine)
{
    // Each later part adds its separator only when something stands before it, so a file without a
    // CPU model starts with "cpu 3" and not with ", cpu 3". A file that gives none of the parts
    // yields an empty text.
    std::string text = display_name(machine.cpu_model);
    if (machine.cpu) {
        text += (text.empty() ? "" : ", ") + concat({"cpu ", std::to_string(*machine.cpu)});
    }
    if (!machine.date.empty()) {
        text += (text.empty() ? "" : ", ") + display_name(machine.date);
    }
    // The disturbance follows a semicolon, which sets it apart from the comma-separated facts
    // about the machine.
    const std::string disturbed = disturbed_text(machine);
    if (!disturbed.empty()) {
        text += (text.empty() ? "" : "; ") + display_name(disturbed);
    }
    return text;
}

std::string gigabytes_per_second_text(double rate_mb_per_s)
{
    return fixed_text(gigabytes_per_second(rate_mb_per_s), 2);
}

// "L3 32768 Kb (shared by 15 CPUs)", "memory from 131072 Kb".
std::string span_text(const LevelSpan& span)
{
    // A span without a size has no upper end to name, so it is described by the block size it
    // starts from.
    if (!span.size_kb) {
        return concat({span.name, " from ", std::to_string(span.lowest_block_kb), " KiB"});
    }
    std::string text = concat({span.name, " ", std::to_string(*span.size_kb), " KiB"});
    // A cache used by one CPU is not shared, so a count of 1 is left out just like an unknown one.
    if (span.shared_by_cpus && *span.shared_by_cpus > 1) {
        text += concat({" (shared by ", std::to_string(*span.shared_by_cpus), " CPUs)"});
    }
    return text;
}

// Needs at least one block size, since front() and back() of an empty vector are undefined;
// series_levels_text sends levels with no blocks elsewhere. Only the ends are printed, so 64, 128,
// 256 becomes "64 .. 256", which reads as a range only if the sizes ascend.
std::string blocks_text(const std::vector<std::uint32_t>& blocks_kb)
{
    if (blocks_kb.size() == 1) {
        return std::to_string(blocks_kb.front());
    }
    return concat({std::to_string(blocks_kb.front()), " .. ", std::to_string(blocks_kb.back())});
}

// The result points into level.sweeps, so it lives no longer than the level and must not be kept
// across a change to that vector. Null means the level has no entry for this benchmark and
// operation.
const SweepAtLevel* sweep_in(const LevelSummary& level, Benchmark benchmark, Operation operation)
{
    for (const SweepAtLevel& sweep : level.sweeps) {
        if (sweep.benchmark == benchmark && sweep.operation == operation) {
            return &sweep;
        }
    }
    return nullptr;
}

// A level the series' sweeps did not reach, and the -m that would.
std::string missed_level_text(const LevelSummary& level)
{
    // Three endings follow: an -m beyond what vantrel accepts, an -m that would reach the level,
    // and no -m at all. The first must be tested before the second, or the report would recommend
    // a value that vantrel refuses.
    std::string text = concat({"  ", level.span.name, ": not reached"});
    // vantrel refuses a larger -m: its sweeps' largest block is then the
    // largest power of two within highest_sweep_megabytes.
    if (level.megabytes_per_array_needed
        && *level.megabytes_per_array_needed > static_cast<std::uint64_t>(highest_sweep_megabytes)) {
        // bit_floor rounds down to a power of two, as 3000 would become 2048. The cast comes
        // before the multiplication so that the product is formed in 64 bits.
        const std::uint64_t largest_kb
            = std::bit_floor(static_cast<std::uint64_t>(highest_sweep_megabytes) * kb_per_megabyte);
        return text
            + concat({" (its block sizes start at ", std::to_string(*smallest_counted_block_kb(level.span)),
                      " KiB); vantrel's sweeps cannot reach it: their largest block is ", std::to_string(largest_kb),
                      " KiB\n"});
    }
    if (level.megabytes_per_array_needed) {
        return text
            + concat({" (its block sizes start at ", std::to_string(*smallest_counted_block_kb(level.span)),
                      " KiB); -m ", std::to_string(*level.megabytes_per_array_needed), " reaches it\n"});
    }
    // Here no array size helps, because the bounds themselves hold no block size. The lowest block
    // is inclusive while the sentence says "above", hence the minus one: a lowest block of 97
    // prints as "above 96".
    return text
        + concat({": no block size lies clearly inside it (above ", std::to_string(level.span.lowest_block_kb - 1),
                  " and at most ", std::to_string(level.span.highest_block_kb.value_or(0)), " KiB)\n"});
}

// The columns must match the cells add_level_rows pushes, in number and order: three labels, then
// stores, then loads, each with two cells, or three with repeats. That makes 7 columns, or 9 with
// repeats.
std::vector<std::string> levels_heading(bool repeats)
{
    std::vector<std::string> heading{"level", "blocks KiB", "sweep", "stores MiB/s", "GB/s"};
    if (repeats) {
        heading.push_back("spread %");
    }
    heading.insert(heading.end(), {"loads MiB/s", "GB/s"});
    if (repeats) {
        heading.push_back("spread %");
    }
    return heading;
}

// A row per sweep benchmark that reached the level: the rates of its
// stores (writing) and loads (reading), the level's name and block sizes on
// the first.
void add_level_rows(Cells& rows, const LevelSummary& level, bool repeats)
{
    // Stays true until a row is written, not merely until the first benchmark is tried: if only
    // REALsweep reached the level, its row carries the level's name and block sizes.
    bool first = true;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        const SweepAtLevel* writing = sweep_in(level, benchmark, Operation::writing);
        const SweepAtLevel* reading = sweep_in(level, benchmark, Operation::reading);
        // One operation is enough for a row; the other then shows "-". With neither, the benchmark
        // gets no row.
        if (!writing && !reading) {
            continue;
        }
        std::vector<std::string> cells{first ? level.span.name : "", first ? blocks_text(level.blocks_kb) : "",
                                       benchmark_name(benchmark)};
        // Writing comes before reading because levels_heading puts the stores before the loads.
        for (const SweepAtLevel* sweep : {writing, reading}) {
            // False both for a missing sweep and for a sweep without a rate, so the pointer and
            // the optional are dereferenced only when both hold something.
            const bool rated = sweep && sweep->rate;
            cells.push_back(rated ? rate_text(sweep->rate->rate_mb_per_s) : "-");
            cells.push_back(rated ? gigabytes_per_second_text(sweep->rate->rate_mb_per_s) : "-");
            if (repeats) {
                // The spread hangs on the sweep alone, not on its rate; percent_text handles the
                // case where it is absent.
                cells.push_back(sweep ? percent_text(sweep->spread_percent) : "-");
            }
        }
        rows.push_back(cells);
        first = false;
    }
}

// One series' levels: a row per level and sweep, then the levels it missed.
std::string series_levels_text(const ComparedSeries& series)
{
    // Decided for this series alone, so a series of one run has no spread columns even when
    // another series in the report has them.
    const bool repeats = series.series.runs.size() > 1;
    Cells rows{levels_heading(repeats)};
    // Missed levels are collected apart and appended after the table, so their sentences do not
    // widen its columns or break up its rows.
    std::string missed;
    for (const LevelSummary& level : series.levels) {
        if (level.blocks_kb.empty()) {
            missed += missed_level_text(level);
        } else {
            add_level_rows(rows, level, repeats);
        }
    }
    std::string text;
    // Dereferences the series' machine, so this function may be called only for a series that has
    // one; levels_text calls it only where levels is not empty.
    for (const LevelSpan& span : level_spans(*series.machine)) {
        text += (text.empty() ? "" : ", ") + span_text(span);
    }
    text = concat({series.tag, " ", text, "\n"});
    // The heading is always the first row, so more than one row means that some level was reached.
    // Otherwise the table is left out and only the missed levels are listed.
    if (rows.size() > 1) {
        // Three left columns: level, block sizes and sweep name. The finished table is read back
        // line by line because aligned() has no indent of its own.
        std::istringstream table(aligned(rows, 3));
        for (std::string line; std::getline(table, line);) {
            text += "  " + line + "\n";
        }
    }
    return text + missed;
}

// "steps down: falls 46% from 1024..8192 Kb to 32768..131072 Kb, between
// 8192 and 16384 Kb", then on a line of its own "L3 is 32768 Kb, shared by
// 15 CPUs": from plateau to plateau as measured, where it leaves the first,
// and what the machine file says of the caches there. Only a cache whose
// size lies in the span ends there.
std::string step_text(const StepDown& step)
{
    // A fall need not end on another plateau. Without a first block below, there is no range to
    // name and the text speaks of the rates after it.
    const std::string to = step.below_first_block_kb
        ? concat({std::to_string(*step.below_first_block_kb), "..", std::to_string(step.below_last_block_kb), " KiB"})
        : "the rates after it";
    // The two ranges are the plateaus, while "between" names the neighbouring block sizes where
    // the rate leaves the first one; the lower plateau may start well beyond to_block_kb.
    std::string text = concat({"steps down: falls ", fixed_text(step.fall_percent, 0), "% from ",
                               std::to_string(step.plateau_first_block_kb), "..",
                               std::to_string(step.plateau_last_block_kb), " KiB to ", to, ", between ",
                               std::to_string(step.after_block_kb), " and ", std::to_string(step.to_block_kb), " KiB"});
    if (!step.cache) {
        return text;
    }
    const LevelSpan& cache = *step.cache;
    // A cache attached to a step must have a size: it is dereferenced here and again in the
    // comparison below.
    const std::string size = concat({std::to_string(*cache.size_kb), " KiB"});
    const std::string shared = cache.shared_by_cpus && *cache.shared_by_cpus > 1
        ? concat({", shared by ", std::to_string(*cache.shared_by_cpus), " CPUs"})
        : "";
    text += "\n    ";
    // The wording claims no more than the sizes bear out. A cache ending in the span "ends there";
    // one smaller than the last block before the fall is already "past"; for the rest only the
    // size is stated. With a fall after 8192 KiB, an L3 of 32768 KiB takes the last form.
    if (step.cache_ends_in_span) {
        // The extra comma closes the inserted phrase, as in "L2 of 1280 KiB, shared by 2 CPUs,
        // ends there"; without sharing there is nothing to close.
        return text + concat({cache.name, " of ", size, shared, shared.empty() ? "" : ",", " ends there"});
    }
    if (*cache.size_kb < step.after_block_kb) {
        return text + concat({"past the ", cache.name, " of ", size, shared});
    }
    return text + concat({cache.name, " is ", size, shared});
}

// "+0.4 %": a move of the reference with its sign.
std::string moved_text(double ratio)
{
    constexpr double percent = 100;
    // A ratio of 1.004 gives "+0.4 %" and 0.98 gives "-2.0 %". Only the plus is added by hand,
    // since a negative number brings its own sign.
    const double moved = (ratio - 1) * percent;
    return concat({moved >= 0 ? "+" : "", fixed_text(moved, 1), " %"});
}

// How the bands of groups recorded apart were widened: by the references'
// measured move, or by the fixed allowance and why.
std::string drift_text(const DriftAllowance& drift)
{
    if (!drift.measured) {
        // The allowance covers the drift between two groups, so each of the two bands takes half
        // of it.
        return concat({"each band widened by ", fixed_text(sitting_drift_percent / 2, 1),
                       "% for the drift between sittings, a fixed allowance (", drift.why_fixed, ")"});
    }
    return concat({"the reference moved ", moved_text(drift.memory.ratio), " in memory and ",
                   moved_text(drift.l1d.ratio), " in the L1d between them; bands widened by it (",
                   fixed_text(drift.memory.widen_percent, 1), " % at memory and in the kernels, ",
                   fixed_text(drift.l1d.widen_percent, 1), " % inside the caches, with the references' own spread)"});
}

} // namespace

std::string levels_text(const Comparison& comparison)
{
    std::string text;
    std::string unnamed;
    bool any_sweep = false;
    for (const ComparedSeries& series : comparison.series) {
        // Gathered over all series before anything is returned, because the three outcomes depend
        // on the whole set: no sweeps gives an empty text, sweeps without any named level give a
        // single hint, and otherwise the tables follow with a note on the series left out.
        any_sweep = any_sweep || !series.sweeps.empty();
        if (!series.levels.empty()) {
            text += series_levels_text(series);
        } else if (!series.sweeps.empty()) {
            // Only a series that has sweeps is reported as unnamed; one with kernels alone has no
            // levels to miss.
            unnamed += (unnamed.empty() ? "" : ", ") + series.tag;
        }
    }
    if (!any_sweep) {
        return "";
    }
    if (text.empty()) {
        return "No machine file beside the inputs, so the cache levels cannot be named: vantrel-record\n"
               "saves one (NAME.machine) beside each run it records.\n";
    }
    // The heading serves all the series, so one series with repeats is enough for it to explain
    // the spread column.
    const bool repeats = std::any_of(comparison.series.begin(), comparison.series.end(),
                                     [](const ComparedSeries& series) { return series.series.runs.size() > 1; });
    std::string heading = "One core's scalar stores and loads per cache level, one access at a time (FIXsweep\n"
                          "stores and loads 4-byte integers, REALsweep loads 8-byte numbers and stores 4-byte\n"
                          "zeros): the rate one core issues them, not the caches' own bandwidth, which\n"
                          "vantrel-bandwidth measures with the widest accesses. The median over the block\n"
                          "sizes clearly inside each level (above twice the level below and at most half\n"
                          "its own size; memory from four times the last level), in MiB/s and in GB/s of\n"
                          "10^9 bytes";
    heading += repeats ? ";\nspread: of each run's own median over those block sizes\n" : "\n";
    if (!unnamed.empty()) {
        // Tags are joined with ", ", so a comma in the list means more than one series and selects
        // the plural.
        text += concat({unnamed, ": no machine file beside ", unnamed.find(',') == std::string::npos ? "its" : "their",
                        " inputs, so the levels cannot be named; vantrel-record saves one\n"});
    }
    return heading + text;
}

std::string legend_text(const Comparison& comparison)
{
    std::string text;
    for (const ComparedSeries& series : comparison.series) {
        text += series.tag + " " + series.name + "\n";
        // machine_text is handed over as the formatter, so the legend's wording stays here while
        // machine_texts decides which inputs get a line. An empty label prints the text without a
        // prefix.
        for (const InputMachineText& machine : machine_texts(comparison, series, machine_text)) {
            text += "    " + (machine.label.empty() ? "" : machine.label + ": ") + machine.text + "\n";
        }
    }
    return text;
}

std::string table_text(const Comparison& comparison, bool wide)
{
    Cells rows;
    std::vector<std::string> heading{"benchmark", "operation", "block KiB"};
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const std::string& tag = comparison.series[index].tag;
        // Three layouts: six columns per series for wide repeats, three for plain repeats, two for
        // single runs. The row loop below repeats the same branches, and a column added to one
        // must be added to the other at the same place.
        if (comparison.repeats && wide) {
            heading.insert(heading.end(), {tag + " median", "min", "max", "spread %", "clock %", "runs"});
        } else if (comparison.repeats) {
            heading.insert(heading.end(), {tag + " median", "spread %", "runs"});
        } else {
            heading.insert(heading.end(), {tag + " MiB/s", "clock +/-%"});
        }
        // The first series is the base of the ratios, so it has no ratio column; the others each
        // get one after their own figures, headed like "[2]/[1]".
        if (index != 0) {
            heading.push_back(concat({tag, "/", comparison.series.front().tag}));
        }
    }
    rows.push_back(heading);
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const RowKey& key = comparison.rows[row];
        std::vector<std::string> cells{benchmark_name(key.benchmark), operation_name(key.operation), block_text(key)};
        for (std::size_t index = 0; index < comparison.series.size(); ++index) {
            // The rates of a series run parallel to comparison.rows, so the same index picks the
            // same benchmark, operation and block size in each series.
            const SeriesRate& rate = comparison.series[index].rates[row];
            const Summary& summary = rate.summary;
            // A line can be present without being finite. The median needs only a present line,
            // while the minimum and maximum need a finite one, so a row may show a median beside
            // two "-".
            const bool present = summary.present_count != 0;
            const bool finite = summary.finite_count != 0;
            if (comparison.repeats) {
                cells.push_back(present ? rate_text(summary.median_mb_per_s) : "-");
                if (wide) {
                    cells.push_back(finite ? rate_text(summary.minimum_mb_per_s) : "-");
                    cells.push_back(finite ? rate_text(summary.maximum_mb_per_s) : "-");
                }
                cells.push_back(percent_text(rate.spread_percent));
                if (wide) {
                    cells.push_back(percent_text(rate.clock_percent));
                }
                // Finite runs over all runs of the group: "2/3" tells that one of three runs gave
                // no finite rate for this line.
                cells.push_back(concat({std::to_string(summary.finite_count), "/",
                                        std::to_string(comparison.series[index].series.runs.size())}));
            } else {
                // A series of one run: its line as read.
                const InputRate& line = comparison.inputs[comparison.series[index].series.runs.front()].rates[row];
                // The text is taken over from the input, not formatted again from the number, so
                // it shows the digits the file holds.
                cells.push_back(line.present ? line.text : "-");
                cells.push_back(percent_text(line.uncertainty_percent));
            }
            if (index != 0) {
                cells.push_back(ratio_text(rate));
            }
        }
        rows.push_back(cells);
    }
    // Only the benchmark and operation are aligned left; block sizes are numbers and go right with
    // the rates.
    return aligned(rows, 2);
}

std::string verdict_text(const Comparison& comparison)
{
    // A verdict needs two sides. The empty text makes report_text drop the section along with its
    // blank line.
    if (comparison.series.size() < 2) {
        return "";
    }
    std::string text = comparison.repeats
        ? concat({within_noise_mark,
                  " after a ratio: within the noise, the ranges of the two groups' runs (with\n"
                  "each run's clock interval) meet\n"})
        : concat({within_noise_mark, " after a ratio: within the noise, the two rates' clock intervals meet\n"});
    const ComparedSeries& front = comparison.series.front();
    const std::string& first = front.tag;
    // The legend for this mark appears as soon as any series is disturbed, whether or not a ratio
    // in the table ends up carrying it.
    const bool any_disturbed = std::any_of(comparison.series.begin(), comparison.series.end(),
                                           [](const ComparedSeries& series) { return series.disturbed; });
    if (any_disturbed) {
        text += concat({disturbed_mark,
                        " after a ratio: faster or slower, but a run of either side was disturbed by other\n"
                        "work (its machine file says so): the difference may be that work's\n"});
    }
    for (std::size_t index = 1; index < comparison.series.size(); ++index) {
        const ComparedSeries& series = comparison.series[index];
        text += concat({series.tag, " against ", first, ": faster in ", std::to_string(series.faster_rows),
                        series.faster_rows == 1 ? " row" : " rows", ", slower in ", std::to_string(series.slower_rows),
                        ", within the noise in ", std::to_string(series.within_noise_rows)});
        std::string disturbed;
        // The first series takes part in each comparison, so its disturbed runs are named again on
        // every line. The run numbers index comparison.inputs, not the group.
        for (const ComparedSeries* side : {&front, &series}) {
            for (const std::size_t run : side->series.runs) {
                if (comparison.inputs[run].disturbed) {
                    disturbed += (disturbed.empty() ? "" : ", ") + comparison.inputs[run].label;
                }
            }
        }
        // Tested before recorded_apart: a series judged in pairs is described by the scatter of
        // its pairs, and no drift allowance is mentioned for it.
        if (series.alternate_pairs != 0) {
            text += concat({"; alternated, judged pair by pair (", std::to_string(series.alternate_pairs),
                            " pairs, whose ratios scatter by up to ",
                            series.pair_deviation_percent ? fixed_text(*series.pair_deviation_percent, 1) : "-", "%)"});
        } else if (series.recorded_apart) {
            // recorded_apart must imply that both series have a sitting and that this one has a
            // drift, as all three are dereferenced without a test.
            text += concat({"; recorded apart (", display_name(front.sitting->first_date), " .. ",
                            display_name(front.sitting->last_date), " and ", display_name(series.sitting->first_date),
                            " .. ", display_name(series.sitting->last_date), "): ", drift_text(*series.drift)});
        }
        text += disturbed.empty() ? "\n" : concat({"; disturbed: ", disturbed, "\n"});
    }
    return text;
}

std::string single_run_text(const Comparison& comparison)
{
    // A single series with repeats is enough to suppress the note, since it speaks for all the
    // inputs.
    const bool single_runs = std::all_of(comparison.series.begin(), comparison.series.end(),
                                         [](const ComparedSeries& series) { return series.series.runs.size() == 1; });
    return single_runs ? "One run per input: only the clock's uncertainty is known (clock +/-%); the machine's\n"
                         "own noise is often larger. Record repeats (vantrel-record --runs 3) and compare\n"
                         "them with --repeats to see it.\n"
                       : "";
}

// "[1] run 1 (a.txt) is 20-37% below the other two at 16 of 18 lines, from
// 4 to 8192 Kb: disturbed?"
std::string outlier_text(const ComparedSeries& series, const Comparison& comparison)
{
    std::string text;
    for (const OutlierRun& outlier : series.outliers) {
        // The outlier itself is not counted: in a group of three the text says "the other two", in
        // a group of five "the other 4".
        const std::size_t others = series.series.runs.size() - 1;
        const std::string least = fixed_text(outlier.least_below_percent, 0);
        const std::string most = fixed_text(outlier.most_below_percent, 0);
        // position counts from zero within the group and is printed from one; outlier.run is the
        // index into comparison.inputs that finds the label. When both percentages round to the
        // same whole number, as 20.1 and 20.4 do, one figure replaces the range.
        text
            += concat({series.tag, " run ", std::to_string(outlier.position + 1), " (",
                       comparison.inputs[outlier.run].label, ") is ", least == most ? most : concat({least, "-", most}),
                       "% below the other ", others == 2 ? "two" : std::to_string(others), " at ",
                       std::to_string(outlier.below_rows), " of ", std::to_string(outlier.shared_rows), " lines"});
        if (outlier.first_block_kb) {
            text += concat({", from ", std::to_string(*outlier.first_block_kb), " to ",
                            std::to_string(outlier.last_block_kb), " KiB"});
        }
        text += ": disturbed? Its group's steps leave it out of their band\n";
    }
    return text;
}

std::string notes_text(const Comparison& comparison)
{
    std::string text;
    for (const ComparedSeries& series : comparison.series) {
        // Outliers are a matter of a group and come first, series by series; the loop after this
        // takes the inputs one at a time, so an input's notes appear once whatever series it
        // belongs to.
        text += outlier_text(series, comparison);
    }
    for (const ComparedInput& input : comparison.inputs) {
        const CoarseLines& coarse = input.coarse;
        if (coarse.count != 0) {
            text += concat({input.label, ": ", std::to_string(coarse.count), coarse.count == 1 ? " line" : " lines",
                            " under ", std::to_string(coarse_units), " clock units"});
            if (coarse.worst_percent) {
                text += concat({" (worst +/-", fixed_text(*coarse.worst_percent, 1), "%)"});
            }
            if (coarse.inf_count != 0) {
                text += concat({", ", std::to_string(coarse.inf_count), " of them Inf (under one unit)"});
            }
            if (coarse.one_unit_count != 0) {
                text += concat({"; ", std::to_string(coarse.one_unit_count),
                                coarse.one_unit_count == 1 ? " line of 1 unit, which" : " lines of 1 unit, which",
                                " may have lasted next to none: rerun with a larger -g to size it"});
            }
            // The pieces build one sentence: the first advice opens a clause with "; -g ", later
            // ones continue with ", -g ". The pass size each applies to is named only when there
            // are several, as in "; -g 4 for the output at -g 1, -g 16 for the output at -g 2".
            for (std::size_t index = 0; index < coarse.advice.size(); ++index) {
                const PassSizeAdvice& advice = coarse.advice[index];
                text += concat({index == 0 ? "; -g " : ", -g ", std::to_string(advice.gigabytes_per_pass_needed)});
                if (coarse.advice.size() > 1) {
                    text += concat({" for the output at -g ", std::to_string(advice.gigabytes_per_pass)});
                }
            }
            if (!coarse.advice.empty()) {
                // Where the input has Inf lines, the promise is limited to the finite ones.
                text += concat({" would time every", coarse.inf_count != 0 ? " finite" : "", " line for ",
                                std::to_string(coarse_units), " units or more"});
            }
            text += "\n";
        }
        // Independent of the coarse count above: an input may have either note, both or neither,
        // and each ends its own line.
        if (coarse.unrepeated_count != 0) {
            text += concat({input.label, ": ", std::to_string(coarse.unrepeated_count),
                            coarse.unrepeated_count == 1 ? " sweep line" : " sweep lines", " of ",
                            std::to_string(coarse.first_unrepeated_block_kb),
                            " KiB blocks and up: no repetition: the block is larger than -g ",
                            std::to_string(coarse.unrepeated_gigabytes_per_pass),
                            " gigabytes, so their rates time nothing\n"});
        }
        if (input.kernel_warning) {
            const KernelCacheWarning& warning = *input.kernel_warning;
            text += concat({input.label, ": warning: the kernels' three arrays of ",
                            std::to_string(warning.megabytes_per_array),
                            " MiB are under four times the last-level cache (", std::to_string(warning.cache_kb),
                            " KiB), so they partly time the cache; use -m ",
                            std::to_string(warning.megabytes_per_array_needed), " or more\n"});
        }
    }
    return text;
}

std::string plateau_text(const Comparison& comparison)
{
    std::string text;
    for (const ComparedSeries& series : comparison.series) {
        for (const SweepSteps& sweep : series.sweeps) {
            text += series.tag + " " + benchmark_name(sweep.benchmark) + " " + operation_name(sweep.operation) + "\n";
            std::string rows;
            for (const Plateau& plateau : sweep.plateaus) {
                char row[160];
                // The widths in the format are minimums that line up the plateaus without
                // aligned(); snprintf cuts a row at the buffer's size rather than writing past it.
                std::snprintf(row, sizeof row, "  %7u .. %7u KiB  %10s MiB/s\n", plateau.first_block_kb,
                              plateau.last_block_kb, rate_text(plateau.median_mb_per_s).c_str());
                rows += row;
            }
            text += sweep.plateaus.empty() ? "  none: the rate holds over no two block sizes\n" : rows;
            for (const StepDown& step : sweep.steps) {
                // Only the first line of a step is indented here. step_text puts four blanks after
                // its own line break, so the cache remark sits deeper than the step it explains.
                text += "  " + step_text(step) + "\n";
            }
            text += sweep.steps.empty() ? "  steps down: none\n" : "";
        }
    }
    // Each sweep adds at least its name, so an empty text means that there were no sweeps, and the
    // heading is not printed over nothing.
    if (text.empty()) {
        return text;
    }
    char heading[300];
    // %g drops trailing zeros, so a tolerance of 5 prints as "5%"; the doubled sign yields one
    // percent sign.
    std::snprintf(heading, sizeof heading,
                  "Plateaus: two or more block sizes whose rates stay within %g%% of their median\n"
                  "or within their clock bounds; a step down is a fall beyond both that stays below\n"
                  "up to the next plateau or the end\n",
                  comparison.tolerance_percent);
    return heading + text;
}

std::string report_text(const Comparison& comparison, bool wide)
{
    // The legend and table are always printed. Each later section returns an empty text when it
    // has nothing to say, and the blank line before it is added only when it does, so no gaps pile
    // up.
    std::string text = legend_text(comparison) + "\n" + table_text(comparison, wide);
    const std::string verdicts = verdict_text(comparison);
    text += verdicts.empty() ? "" : "\n" + verdicts;
    // The two kinds of note are joined before the test, so they share one section and one blank
    // line.
    const std::string notes = single_run_text(comparison) + notes_text(comparison);
    text += notes.empty() ? "" : "\n" + notes;
    const std::string levels = levels_text(comparison);
    text += levels.empty() ? "" : "\n" + levels;
    const std::string plateaus = plateau_text(comparison);
    return plateaus.empty() ? text : text + "\n" + plateaus;
}

// Gives other files the same layout as this report, since aligned() itself is local to this one.
std::string aligned_text(const std::vector<std::vector<std::string>>& rows, std::size_t left_columns)
{
    return aligned(rows, left_columns);
}
