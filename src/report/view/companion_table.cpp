// Laying out the companions' figures in aligned columns. It formats what the
// comparison holds; every figure keeps the decimals its program wrote.
#include "report/view/companion_table.h"

#include <algorithm>

#include "report/read/text.h"
#include "report/view/csv.h"
#include "report/view/table.h"

namespace {

// The mark is printed after the ratio and again where verdicts_of explains it, both from this
// constant, so the two cannot differ. Like the blank used for no mark, it is one character wide,
// which keeps the ratios' digits level.
constexpr std::string_view within_noise_mark = "~";
// After a ratio beyond both bands where a run of either side was disturbed.
constexpr std::string_view disturbed_mark = "?";

// A figure with the decimals its program writes: ns with three, MiB/s with
// one, cycles and bytes per cycle with two.
std::string value_text(Companion program, double value)
{
    // The figures with two decimals do not pass through here: the callers give per_cycle to
    // fixed_text themselves. Bandwidth and scaling share one decimal because both are rates in
    // MiB/s.
    return fixed_text(value, program == Companion::latency ? 3 : 1);
}

std::string unit_of(Companion program)
{
    return program == Companion::latency ? "ns" : "MiB/s";
}

// The second figure of a row: cycles per load, bytes per cycle, or for a
// scaling row how far apart its threads' own rates lay.
std::string per_cycle_heading(Companion program)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a program is added. The return after the switch is reached only by a value that is none
    // of the three.
    switch (program) {
    case Companion::latency: return "cycles";
    case Companion::bandwidth: return "bytes/cycle";
    case Companion::scaling: return "fairness %";
    }
    return "";
}

std::string kind_heading(Companion program)
{
    switch (program) {
    case Companion::latency: return "pages";
    case Companion::bandwidth: return "operation";
    case Companion::scaling: return "level, operation";
    }
    return "";
}

// Keeps an unknown percentage apart from a measured zero: the first gives "-", the second "0.0"
// with the default single decimal.
std::string optional_percent(const std::optional<double>& percent, int decimals = 1)
{
    return percent ? fixed_text(*percent, decimals) : "-";
}

// Builds the cell from the ratio with two decimals and exactly one mark. "~" depends on the
// verdict alone; "?" needs a verdict of faster or slower and a disturbed run on either side; any
// other case gets a blank. A faster figure with ratio 1.234 reads "1.23?" if disturbed and "1.23 "
// if not.
std::string ratio_text(const CompanionFigure& figure, bool disturbed)
{
    const bool beyond = figure.verdict == Verdict::faster || figure.verdict == Verdict::slower;
    const std::string_view mark = figure.verdict == Verdict::within_noise ? within_noise_mark
        : beyond && disturbed                                             ? disturbed_mark
                                                                          : " ";
    return concat({figure.ratio_to_first ? fixed_text(*figure.ratio_to_first, 2) : "-", mark});
}

// The direction of a ratio differs between the programs, so each heading states which way is
// faster. The last return serves scaling without testing for it, so a further program would get
// that text too.
std::string heading_text(const CompanionComparison& comparison)
{
    if (comparison.program == Companion::latency) {
        return "vantrel-latency: how long one load waits, in ns per load (lower is faster: a ratio\n"
               "above 1 is slower), and in core cycles at the estimated clock; blocks in KiB\n";
    }
    if (comparison.program == Companion::bandwidth) {
        return "vantrel-bandwidth: one core's wide reads, writes and copies, in MiB/s (1048576 bytes\n"
               "a second; higher is faster) and bytes per estimated core cycle; blocks in KiB\n";
    }
    return "vantrel-bandwidth --cores: the aggregate of all threads at once, each pinned to its own\n"
           "CPU, in MiB/s (higher is faster); fairness: the slowest to the fastest thread over\n"
           "the median; each thread's block in KiB\n";
}

// The runs of a series are indexes into the comparison, and machines and labels are read with the
// same index as the runs themselves. The three vectors therefore have to stay parallel.
std::string legend_of(const CompanionComparison& comparison)
{
    std::string text;
    for (const CompanionSeries& series : comparison.series) {
        text += concat({series.tag, " ", series.name, "\n"});
        // A disturbed run is named under its series, as the machine file says.
        for (const std::size_t index : series.series.runs) {
            const std::optional<MachineFacts>& machine = comparison.machines[index];
            // A run without machine facts is treated like one whose facts report no disturbance:
            // the text stays empty and no line is added.
            const std::string disturbed = machine ? disturbed_text(*machine) : "";
            if (!disturbed.empty()) {
                text += concat({"    ", comparison.labels[index], ": ", display_name(disturbed), "\n"});
            }
        }
    }
    return text;
}

// The columns have to be added under the same conditions and in the same order as rows_text adds
// its cells, or everything to the right of a difference stands under the wrong heading. Two
// latency series of one run each, without huge pages, give: pages, block KiB, [1] ns, cycles,
// clock +/-%, spread %, [2] ns, cycles, clock +/-%, spread %, [2]/[1].
std::vector<std::string> table_heading(const CompanionComparison& comparison, bool wide)
{
    const Companion program = comparison.program;
    std::vector<std::string> heading{kind_heading(program)};
    if (program == Companion::scaling) {
        heading.push_back("cores");
    }
    heading.push_back("block KiB");
    // Looked up over all rows at once, because a single row of huge pages gives every series the
    // extra column for the whole table.
    const bool any_huge = std::any_of(comparison.rows.begin(), comparison.rows.end(),
                                      [](const CompanionRow& row) { return row.kind == "huge"; });
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const std::string& tag = comparison.series[index].tag;
        heading.push_back(concat({tag, comparison.repeats ? " median " : " ", unit_of(program)}));
        // `wide` has no effect without repeats, since a single run has no range to show.
        if (comparison.repeats && wide) {
            heading.insert(heading.end(), {"min", "max"});
        }
        heading.insert(heading.end(), {per_cycle_heading(program), "clock +/-%", "spread %"});
        if (program == Companion::latency && any_huge) {
            heading.push_back("huge %");
        }
        if (comparison.repeats) {
            heading.push_back("runs");
        }
        // The first series is what the others are divided by, so it has no ratio column of its
        // own.
        if (index != 0) {
            heading.push_back(concat({tag, "/", comparison.series.front().tag}));
        }
    }
    return heading;
}

// The comparison's rows hold only the keys: kind, cores and block size. The values stand in each
// series' figures under the same row index, so every series needs a figure for every row, even for
// one its runs lack.
std::string rows_text(const CompanionComparison& comparison, bool wide)
{
    const Companion program = comparison.program;
    const bool any_huge = std::any_of(comparison.rows.begin(), comparison.rows.end(),
                                      [](const CompanionRow& row) { return row.kind == "huge"; });
    std::vector<std::vector<std::string>> rows{table_heading(comparison, wide)};
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const CompanionRow& key = comparison.rows[row];
        std::vector<std::string> cells{key.kind};
        if (program == Companion::scaling) {
            cells.push_back(std::to_string(key.cores));
        }
        cells.push_back(std::to_string(key.block_kb));
        for (std::size_t index = 0; index < comparison.series.size(); ++index) {
            const CompanionSeries& series = comparison.series[index];
            const CompanionFigure& figure = series.figures[row];
            // When none of the series' runs has this row, the other fields have no measurement
            // behind them, so "-" is printed in their place. The cells are still added, because
            // leaving them out would shift the following columns.
            const bool present = figure.present_count != 0;
            cells.push_back(present ? value_text(program, figure.median) : "-");
            if (comparison.repeats && wide) {
                cells.push_back(present ? value_text(program, figure.minimum) : "-");
                cells.push_back(present ? value_text(program, figure.maximum) : "-");
            }
            cells.push_back(present ? fixed_text(figure.per_cycle, 2) : "-");
            cells.push_back(present ? optional_percent(figure.clock_percent, 3) : "-");
            cells.push_back(present ? optional_percent(figure.spread_percent) : "-");
            if (program == Companion::latency && any_huge) {
                cells.push_back(optional_percent(figure.huge_percent, 0));
            }
            if (comparison.repeats) {
                // Shows how many runs the median rests on: "3/5" means that two of the five runs
                // lack this row.
                cells.push_back(
                    concat({std::to_string(figure.present_count), "/", std::to_string(series.series.runs.size())}));
            }
            if (index != 0) {
                // A ratio has two sides, so a disturbed run in the first series casts doubt on the
                // ratios of all the others. The flag belongs to the whole series, not to the
                // single row.
                cells.push_back(ratio_text(figure, series.disturbed || comparison.series.front().disturbed));
            }
        }
        rows.push_back(cells);
    }
    return aligned_text(rows, 1);
}

std::string verdicts_of(const CompanionComparison& comparison)
{
    // With fewer than two series there are no ratios to explain or count, and the empty result
    // tells companion_report_text to leave out the blank line as well. It also ensures that
    // front() below has an element.
    if (comparison.series.size() < 2) {
        return "";
    }
    std::string text = concat({within_noise_mark,
                               comparison.repeats
                                   ? " after a ratio: within the noise, the bands of the two groups' runs (each run's\n"
                                     "rounds and clock interval) meet\n"
                                   : " after a ratio: within the noise, the two runs' bands (their rounds and clock\n"
                                     "intervals) meet\n"});
    // The explanation depends only on a series being disturbed. It can therefore appear when no
    // ratio in the table carries the mark, for instance when every verdict is within the noise.
    if (std::any_of(comparison.series.begin(), comparison.series.end(),
                    [](const CompanionSeries& series) { return series.disturbed; })) {
        text += concat({disturbed_mark,
                        " after a ratio: faster or slower, but a run of either side was disturbed by other\n"
                        "work (its machine file says so): the difference may be that work's\n"});
    }
    if (comparison.program == Companion::latency) {
        text += "A latency is a time: a ratio above 1 is slower, below 1 faster.\n";
    }
    const std::string& first = comparison.series.front().tag;
    for (std::size_t index = 1; index < comparison.series.size(); ++index) {
        const CompanionSeries& series = comparison.series[index];
        // Only the first count is followed by the noun, so only it needs a singular: "faster in 1
        // row, slower in 4, within the noise in 7".
        text += concat({series.tag, " against ", first, ": faster in ", std::to_string(series.faster_rows),
                        series.faster_rows == 1 ? " row" : " rows", ", slower in ", std::to_string(series.slower_rows),
                        ", within the noise in ", std::to_string(series.within_noise_rows), "\n"});
    }
    return text;
}

// Needs at least one block, and takes the ends of the list as they stand without sorting, so the
// sizes must be in ascending order. 64, 96 and 128 give "64 .. 128"; 64 alone gives "64".
std::string blocks_of(const std::vector<std::uint32_t>& blocks_kb)
{
    if (blocks_kb.size() == 1) {
        return std::to_string(blocks_kb.front());
    }
    return concat({std::to_string(blocks_kb.front()), " .. ", std::to_string(blocks_kb.back())});
}

std::string series_levels(const CompanionComparison& comparison, const CompanionSeries& series)
{
    const Companion program = comparison.program;
    // Decided by this series' own number of runs, not by the comparison's flag, so the spread
    // column can be present for one series and absent for another.
    const bool repeats = series.series.runs.size() > 1;
    std::vector<std::string> heading{"level", "blocks KiB", program == Companion::latency ? "pages" : "operation",
                                     unit_of(program)};
    if (program == Companion::bandwidth) {
        heading.push_back("GB/s");
    }
    heading.push_back(program == Companion::latency ? "cycles (estimated)" : "bytes/cycle");
    if (repeats) {
        heading.push_back("spread %");
    }
    std::vector<std::vector<std::string>> rows{heading};
    std::string last_level;
    for (const CompanionLevel& level : series.levels) {
        // Name and block range are printed only where the name differs from the row before, so the
        // entries of one level have to follow each other. For L1 read, L1 write, L2 read, the
        // second row starts with two empty cells.
        const bool first = level.span.name != last_level;
        last_level = level.span.name;
        std::vector<std::string> cells{first ? level.span.name : "", first ? blocks_of(level.blocks_kb) : "",
                                       level.kind, value_text(program, level.value)};
        if (program == Companion::bandwidth) {
            // Converts MiB/s to GB/s of 10^9 bytes: 10000 MiB/s times 1048576 over 1000000000
            // gives 10.49.
            cells.push_back(fixed_text(level.value * bytes_per_megabyte / bytes_per_gigabyte_si, 2));
        }
        cells.push_back(fixed_text(level.per_cycle, 2));
        if (repeats) {
            cells.push_back(optional_percent(level.spread_percent));
        }
        rows.push_back(cells);
    }
    std::string text = series.tag + "\n";
    const std::string table = aligned_text(rows, 3);
    // Indents the finished table line by line. Each line is cut together with its newline, so the
    // table has to end in one: `end + 1` is then the start of the next line or, after the last,
    // table.size(), which ends the loop.
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        text += "  " + table.substr(start, end - start + 1);
        start = end + 1;
    }
    return text;
}

// "[1] memory read saturates at 6 cores, 68.10 GB/s, within 5 % of the
// largest: 15 cores, 70.12 GB/s", as each series' first run says.
std::string saturation_text(const CompanionComparison& comparison)
{
    // Both rates are printed in MiB/s with one decimal, the same unit and precision as in the
    // table.
    std::string text;
    for (const CompanionSeries& series : comparison.series) {
        // Saturation is not merged over repeats; the first run speaks for its series, which must
        // hold at least one run. If that run has no saturations, the series adds no line.
        const CompanionRun& run = comparison.runs[series.series.runs.front()];
        for (const CompanionSaturation& saturation : run.saturations) {
            text += concat({series.tag, " ", saturation.kind, " saturates at ", std::to_string(saturation.cores),
                            saturation.cores == 1 ? " core, " : " cores, ",
                            fixed_text(saturation.mebibytes_per_second, 1),
                            " MiB/s, within 5 % of the largest: ", std::to_string(saturation.largest_cores), " cores, ",
                            fixed_text(saturation.largest_mebibytes_per_second, 1), " MiB/s\n"});
        }
    }
    return text;
}

} // namespace

// The series are laid out before the heading is put in front, because only then is it known
// whether any of them has levels. If none has, the result is empty, without a heading over
// nothing.
std::string companion_levels_text(const CompanionComparison& comparison)
{
    std::string text;
    for (const CompanionSeries& series : comparison.series) {
        if (!series.levels.empty()) {
            text += series_levels(comparison, series);
        }
    }
    if (text.empty()) {
        return "";
    }
    const std::string what = comparison.program == Companion::latency
        ? "Latency per cache level: the median ns per load"
        : "Bandwidth per cache level: one core's median MiB/s (and GB/s of 10^9 bytes)";
    // By this wording a level of 1024 KiB above one of 32 KiB takes the blocks over 64 and up to
    // 512 KiB. The choice itself is made where the levels are filled, so a change there has to be
    // repeated in this text.
    return concat({what,
                   " over the block sizes clearly inside\n"
                   "each level (above twice the level below and at most half its own size; memory\n"
                   "from four times the last level)\n",
                   text});
}

// Heading, legend and table are always present. Saturation, verdicts and levels are each built
// first and get a blank line before them only if they hold text, so a part with nothing to say
// leaves no gap.
std::string companion_report_text(const CompanionComparison& comparison, bool wide, bool with_levels)
{
    std::string text = heading_text(comparison) + legend_of(comparison) + "\n" + rows_text(comparison, wide);
    const std::string saturations = saturation_text(comparison);
    text += saturations.empty() ? "" : "\n" + saturations;
    const std::string verdicts = verdicts_of(comparison);
    text += verdicts.empty() ? "" : "\n" + verdicts;
    const std::string levels = with_levels ? companion_levels_text(comparison) : "";
    return levels.empty() ? text : text + "\n" + levels;
}

// The column list is appended directly to a header, so it has to begin with a comma, and each
// comma in it opens one field. A list like ",a,b,c" gives ",,,", three empty fields. Counting them
// here keeps the padding right when a column is added.
std::string empty_companion_fields()
{
    const std::string_view columns = companion_csv_columns;
    return std::string(static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',')), ',');
}

// Writes one record for each point of each run, not the medians, ratios and verdicts of the table.
// Fields that do not apply to a program are left empty but keep their commas, so every branch
// below has to close the same number of fields as its counterpart.
std::string companion_csv_rows(const CompanionComparison& comparison)
{
    const bool latency = comparison.program == Companion::latency;
    std::string text;
    for (std::size_t index = 0; index < comparison.runs.size(); ++index) {
        const CompanionRun& run = comparison.runs[index];
        const std::optional<MachineFacts>& machine = comparison.machines[index];
        // Both cases give three fields: model, CPU and noise, or the two commas between three
        // empty ones. The CPU is optional within the facts, so it can be empty beside a known
        // model.
        const std::string machine_fields = machine
            ? concat({csv_field(machine->cpu_model), ",", machine->cpu ? std::to_string(*machine->cpu) : "", ",",
                      csv_field(machine->noise)})
            : ",,";
        for (const CompanionPoint& point : run.points) {
            // Each piece ends with the comma that closes its last field, so the next can be
            // appended without looking back. The rate piece that follows closes four fields in
            // either case.
            text += concat({csv_field(run.name), ",", companion_program_name(run.program), ",", point.kind, ",",
                            std::to_string(point.block_kb), ","});
            // The bandwidth's MiB/s and its clock interval stand in vantrel's
            // rate columns; a latency's ns in columns of their own.
            text += latency ? ",,,,"
                            : concat({fixed_text(point.value, 1), ",,", fixed_text(point.clock_low, 1), ",",
                                      fixed_text(point.clock_high, 1), ","});
            text += machine_fields + ",";
            const bool scaling = comparison.program == Companion::scaling;
            // Either branch closes five fields. A latency fills the first four and leaves the
            // fifth empty; a bandwidth fills only the fifth, its bytes per cycle. Scaling leaves
            // all five empty, as its fairness has a field of its own at the end of the record.
            text += latency ? concat({fixed_text(point.value, 3), ",", fixed_text(point.clock_low, 3), ",",
                                      fixed_text(point.clock_high, 3), ",", fixed_text(point.per_cycle, 2), ",,"})
                            : concat({",,,,", scaling ? "" : fixed_text(point.per_cycle, 2), ","});
            text += fixed_text(point.spread_percent, 2) + ",";
            // A missing value is an empty field here and not the table's "-", so that the column
            // holds nothing but numbers.
            text += point.huge_percent ? fixed_text(*point.huge_percent, 0) : "";
            text += concat({",", csv_field(run.width), ",", scaling ? std::to_string(point.cores) : "", ",",
                            scaling ? fixed_text(point.fairness_percent, 2) : "", "\n"});
        }
    }
    return text;
}

// Widens a CSV text without splitting it into fields, by inserting the given text just before the
// newline that ends each record. With ",x" for the header and "," for the records, the lines "a"
// and "1" become "a,x" and "1,". A last line without a newline is copied unchanged.
std::string csv_with_fields(const std::string& csv, const std::string& header_fields, const std::string& record_fields)
{
    // Each line end outside a quoted field (a name may hold one) ends a
    // record; the first ends the header.
    std::string text;
    bool header = true;
    bool quoted = false;
    for (const char c : csv) {
        // Every quote flips the state. A doubled quote inside a field flips it twice and so leaves
        // it as it was, which means that escaped quotes need no case of their own.
        quoted = c == '"' ? !quoted : quoted;
        if (c == '\n' && !quoted) {
            text += header ? header_fields : record_fields;
            header = false;
        }
        text += c;
    }
    return text;
}

// Without text from vantrel there is no header yet, so the full one is written here. Otherwise its
// header gets the companion columns and its records as many empty fields, so that they are as wide
// as the companion records appended after them.
std::string companion_csv_text(const std::string& vantrel_csv, const std::vector<CompanionComparison>& companions)
{
    std::string text = vantrel_csv.empty()
        ? concat({csv_header, companion_csv_columns, "\n"})
        : csv_with_fields(vantrel_csv, companion_csv_columns, empty_companion_fields());
    for (const CompanionComparison& companion : companions) {
        text += companion_csv_rows(companion);
    }
    return text;
}
