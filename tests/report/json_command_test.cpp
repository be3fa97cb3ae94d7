// vantrel-report --json run as a child beside the same command without it:
// every figure, ratio, verdict and mark the JSON gives is the one the table
// shows, for each view; and what --json refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/files.h"
#include "report/read/text.h"
#include "report/view/json_report.h"
#include "report_run.h"

namespace {

using Json = nlohmann::json;

// Splits at any run of whitespace, so a column left blank gives no cell at all and the cells after
// it move one place left. The callers that index cells by position have to allow for that.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> found;
    for (std::string word; stream >> word;) {
        found.push_back(word);
    }
    return found;
}

// The lines after the first that starts with `heading` at or past `from`,
// up to a blank line; none when there is no such heading.
std::vector<std::string> table_after(const std::string& text, const std::string& heading, std::size_t from = 0)
{
    // Clamping `from` to the length keeps substr from throwing when a search ended in npos; the
    // result is then no lines and so no rows.
    const std::vector<std::string> lines = lines_of(text.substr(std::min(from, text.size())));
    std::vector<std::string> rows;
    bool inside = false;
    for (const std::string& line : lines) {
        // Tested before the row is added, so the blank line that ends the table is not a row.
        // Blank lines ahead of the heading do not stop the search, as `inside` is still false
        // there.
        if (inside && line.empty()) {
            break;
        }
        if (inside) {
            rows.push_back(line);
        }
        // Set after the push above, so the heading itself is not among the rows. Once true it
        // stays true, and a later line that starts like the heading counts as a row.
        inside = inside || line.starts_with(heading);
    }
    return rows;
}

// The line of a table that starts with `name` and a blank.
std::string line_of(const std::vector<std::string>& rows, const std::string& name)
{
    for (const std::string& row : rows) {
        // The blank after the name keeps "node1" from finding the row of "node10". The first match
        // wins, and no match gives an empty string, which callers take as "no such line".
        if (row.starts_with(name + " ")) {
            return row;
        }
    }
    return "";
}

// A rate as the table shows it: vantrel's two decimals, "-" for none.
std::string shown_rate(const Json& rate)
{
    return rate.is_null() ? "-" : rate_text(rate.get<double>());
}

// "1.27", "0.97~" within the noise, "1.27?" when a run was disturbed.
std::string shown_ratio(const Json& figure)
{
    // "within noise" is tested first, so a figure that is both within the noise and disturbed gets
    // "~" and not "?". A null verdict equals neither string nor true, so it leaves the mark empty.
    // The figure is const, so operator[] adds no missing key: all three keys must be there.
    const std::string mark = figure["verdict"] == "within noise" ? "~" : figure["verdict_disturbed"] == true ? "?" : "";
    const Json& ratio = figure["ratio_to_first"];
    // A null ratio still takes the mark, if there is one: 1.274 with a disturbed verdict reads
    // "1.27?", and null with no verdict reads "-".
    return (ratio.is_null() ? "-" : fixed_text(ratio.get<double>(), 2)) + mark;
}

// vantrel's table: each row's figures and each later series' ratio and mark.
void expect_vantrel_rows(const std::string& table, const Json& vantrel)
{
    const std::vector<std::string> rows = table_after(table, "benchmark  operation  block KiB");
    // The counts must agree before the loop pairs rows by index. An ASSERT in a helper returns
    // from that helper alone, so the calling test goes on to its next check.
    ASSERT_EQ(rows.size(), vantrel["rows"].size()) << table;
    const bool repeats = vantrel["repeats"];
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& row = vantrel["rows"][index];
        std::vector<std::string> cells = words(rows[index]);
        // A row with no block size prints nothing in that column, and words() drops the gap.
        // Putting an empty cell at index 2 brings the rates back to index 3, where the loop below
        // starts.
        if (row["block_kb"].is_null()) {
            cells.insert(cells.begin() + 2, "");
        }
        ASSERT_GE(cells.size(), 3U) << rows[index];
        EXPECT_EQ(cells[0], row["benchmark"]) << rows[index];
        EXPECT_EQ(cells[1], row["operation"]) << rows[index];
        EXPECT_EQ(cells[2], row["block_kb"].is_null() ? "" : std::to_string(row["block_kb"].get<int>()));
        // `at` walks the cells from left to right. For two series without repeats it goes 3, 5, 7,
        // 8; with repeats 3, 5, 6, 8, 9, 10. The last number has to be the count of cells.
        std::size_t at = 3;
        for (std::size_t series = 0; series < row["series"].size(); ++series) {
            const Json& figure = row["series"][series];
            ASSERT_LT(at, cells.size()) << rows[index];
            const std::string rate = cells[at];
            // Inf and NaN are null: JSON has neither.
            EXPECT_TRUE(figure["rate_mb_per_s"].is_null() ? rate == "-" || rate == "Inf" || rate == "NaN"
                                                          : shown_rate(figure["rate_mb_per_s"]) == rate)
                << rows[index] << "\n"
                << figure;
            at += 2; // past the clock, or the group's spread
            if (repeats) {
                // The count cell is finite rates over inputs, so a series of three runs with one
                // Inf line is expected to read "2/3".
                const std::size_t runs = vantrel["series"][series]["inputs"].size();
                EXPECT_EQ(cells[at], std::to_string(figure["finite"].get<int>()) + "/" + std::to_string(runs));
                ++at;
            }
            // The first series is the one the others are divided by, so it has no ratio column and
            // `at` must not step over one.
            if (series != 0) {
                ASSERT_LT(at, cells.size()) << rows[index];
                EXPECT_EQ(cells[at], shown_ratio(figure)) << rows[index] << "\n" << figure;
                ++at;
            }
        }
        // Catches a column the table has and the JSON does not account for, which the comparisons
        // above would pass over.
        EXPECT_EQ(at, cells.size()) << rows[index];
    }
}

// Each series' per-level table: a row per level and sweep with its stores'
// and loads' rates.
void expect_vantrel_levels(const std::string& table, const Json& vantrel)
{
    for (const Json& series : vantrel["series"]) {
        // A series with no levels is skipped before the search below, which would otherwise demand
        // a table for it.
        if (series["levels"].empty()) {
            continue;
        }
        // Taken from this series' own inputs and not from the report's "repeats" flag, since each
        // series has a table of its own here.
        const bool repeats = series["inputs"].size() > 1;
        // The leading line break ties the tag to the start of a line, so the same text further
        // along a line does not match. The search for rows then starts at from + 1, on the tag's
        // own line.
        const std::size_t from = table.find("\n" + series["tag"].get<std::string>() + " L1d ");
        ASSERT_NE(from, std::string::npos) << table;
        // The levels its sweeps missed follow the table, one line each,
        // then the next series.
        std::vector<std::string> rows;
        for (const std::string& line : table_after(table, "  level ", from + 1)) {
            // table_after stops at a blank line only, and the next series may follow without one.
            // Its first line is not indented, which ends this series' rows.
            if (!line.starts_with("  ")) {
                break;
            }
            // Both FIXsweep and REALsweep end in this word, so one test keeps the rows of either;
            // an indented line without it is no row of rates.
            if (line.find("sweep ") != std::string::npos) {
                rows.push_back(line);
            }
        }
        // Counts the table rows used so far across all levels. It moves on only where the JSON
        // says a row should exist, so one row too few or too many shows up in the checks below.
        std::size_t row = 0;
        for (const Json& level : series["levels"]) {
            for (const char* benchmark : {"FIXsweep", "REALsweep"}) {
                const Json* writing = nullptr;
                const Json* reading = nullptr;
                for (const Json& sweep : level["sweeps"]) {
                    // Any operation other than "writing" is taken as the reading one. A pointer
                    // left null means that the level has no such sweep, and its cells are then
                    // expected to be "-".
                    if (sweep["benchmark"] == benchmark) {
                        (sweep["operation"] == "writing" ? writing : reading) = &sweep;
                    }
                }
                // With neither operation, or with no blocks in the level, the table is expected to
                // have no row, so `row` must stay where it is.
                if ((!writing && !reading) || level["blocks_kb"].empty()) {
                    continue;
                }
                ASSERT_LT(row, rows.size()) << table;
                std::vector<std::string> cells = words(rows[row++]);
                // The number of cells ahead of the benchmark's name varies, because a level's name
                // need not be repeated on its second row. The rates are therefore counted from the
                // benchmark cell and not from the start of the line.
                const auto sweep_at = std::find(cells.begin(), cells.end(), benchmark);
                ASSERT_NE(sweep_at, cells.end()) << rows[row - 1];
                // With nothing ahead of the benchmark the row belongs to the level named above it,
                // and there is no name to compare.
                if (sweep_at != cells.begin()) {
                    EXPECT_EQ(cells.front(), level["level"]) << rows[row - 1];
                }
                std::size_t at = static_cast<std::size_t>(sweep_at - cells.begin()) + 1;
                // The order is that of the columns, the stores' figures first. With repeats a
                // group of cells is three wide and not two, so the loads' rate stands three cells
                // after the stores' rate.
                for (const Json* sweep : {writing, reading}) {
                    ASSERT_LT(at + 1, cells.size()) << rows[row - 1];
                    EXPECT_EQ(cells[at], sweep ? shown_rate((*sweep)["rate_mb_per_s"]) : "-") << rows[row - 1];
                    EXPECT_EQ(cells[at + 1],
                              sweep && !(*sweep)["gigabytes_per_second"].is_null()
                                  ? fixed_text((*sweep)["gigabytes_per_second"].get<double>(), 2)
                                  : "-");
                    at += repeats ? 3 : 2;
                }
            }
        }
        // Rows left over here are ones the table shows and the JSON has no sweeps for.
        EXPECT_EQ(row, rows.size()) << table;
    }
}

// A companion's table, found under its program's heading.
void expect_companion_rows(const std::string& table, const Json& companion)
{
    const std::string program = companion["program"];
    const bool latency = program == "vantrel-latency";
    const bool scaling = program == "vantrel-bandwidth --cores";
    // The colon straight after the name is needed: without it a search for "vantrel-bandwidth"
    // could stop at the heading of "vantrel-bandwidth --cores". The scaling heading is matched
    // without a blank after its colon.
    const std::size_t from = table.find(program + (scaling ? ":" : ": "));
    ASSERT_NE(from, std::string::npos) << program << "\n" << table;
    const std::vector<std::string> rows = table_after(table,
                                                      latency       ? "pages"
                                                          : scaling ? "level, operation"
                                                                    : "operation",
                                                      from);
    ASSERT_EQ(rows.size(), companion["rows"].size()) << table;
    // One row of kind "huge" widens the latency table for all its rows, so this has to be known
    // before the first row's cells are counted.
    bool any_huge = false;
    for (const Json& row : companion["rows"]) {
        any_huge = any_huge || row["kind"] == "huge";
    }
    const bool repeats = companion["repeats"];
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Json& row = companion["rows"][index];
        const std::string kind = row["kind"];
        // The kind is cut off by its length before the rest is split, so a kind of several words
        // does not shift the cells. This check has to hold first, or the cut would fall inside
        // some other text.
        ASSERT_TRUE(rows[index].starts_with(kind + " ")) << rows[index] << "\n" << row;
        const std::vector<std::string> cells = words(rows[index].substr(kind.size()));
        std::size_t at = 0;
        // The scaling table has the number of cores ahead of the block size, so its first figure
        // stands at cell 2 where the other programs have it at cell 1.
        if (scaling) {
            EXPECT_EQ(cells[at++], std::to_string(row["cores"].get<int>()));
        }
        EXPECT_EQ(cells[at++], std::to_string(row["block_kb"].get<int>()));
        for (std::size_t series = 0; series < row["series"].size(); ++series) {
            const Json& figure = row["series"][series];
            ASSERT_LT(at, cells.size()) << rows[index];
            // Latencies are shown to three decimals and bandwidths to one. Rounding the JSON's
            // value the same way makes the comparison one of text, with no tolerance to choose.
            EXPECT_EQ(cells[at],
                      figure["median"].is_null() ? "-" : fixed_text(figure["median"].get<double>(), latency ? 3 : 1))
                << rows[index];
            // Steps over the median and the cells after it, whose contents are not compared. In a
            // latency table with huge pages and repeats a series takes 6 cells, so two series end
            // at 1 + 6 + 6 + 1 = 14, the last 1 being the second's ratio.
            at += 4 + (latency && any_huge ? 1 : 0) + (repeats ? 1 : 0);
            if (series != 0) {
                ASSERT_LT(at, cells.size()) << rows[index];
                EXPECT_EQ(cells[at++], shown_ratio(figure)) << rows[index] << "\n" << figure;
            }
        }
        EXPECT_EQ(at, cells.size()) << rows[index];
    }
}

// Whether a line of `text` from `from` on holds every one of `parts` as a word.
bool some_line_has(const std::string& text, std::size_t from, const std::vector<std::string>& parts)
{
    // Whole words are compared, so "1.5" does not match inside "11.5", and the order of the parts
    // on the line does not matter. A part with a blank in it could not match, as words() splits
    // there.
    for (const std::string& line : lines_of(text.substr(std::min(from, text.size())))) {
        const std::vector<std::string> found = words(line);
        if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                return std::find(found.begin(), found.end(), part) != found.end();
            })) {
            return true;
        }
    }
    return false;
}

// Each companion level's figure in the per-level summary: the family's
// when two programs have levels, else the companion's own.
void expect_companion_levels(const std::string& table, const Json& companion)
{
    const bool latency = companion["program"] == "vantrel-latency";
    const std::size_t family = table.find("Each level as every program measured it");
    const std::size_t from = family != std::string::npos
        ? family
        : table.find(latency ? "Latency per cache level" : "Bandwidth per cache level");
    for (const Json& series : companion["series"]) {
        for (const Json& level : series["levels"]) {
            // Same decimals as in the companion's own table: three for a latency, one for a
            // bandwidth.
            const std::string value = fixed_text(level["value"].get<double>(), latency ? 3 : 1);
            EXPECT_TRUE(some_line_has(table, from, {level["kind"], value})) << level << "\n" << table.substr(from);
        }
        // The all-core figures are looked for in the family's summary alone. Not every series need
        // have the key, and operator[] on a const object must not be asked for a key that is
        // missing, so contains comes first.
        if (series.contains("all_core") && family != std::string::npos) {
            for (const Json& most : series["all_core"]) {
                EXPECT_TRUE(some_line_has(
                    table, family,
                    {std::to_string(most["cores"].get<int>()), fixed_text(most["median"].get<double>(), 1)}))
                    << most;
            }
        }
    }
}

// The names of the members' figure and of the fleet's median and
// threshold in one fleet's objects.
struct FleetFields {
    const char* median_row; // as the table names it
    std::string figure;
    std::string median;
    std::string threshold;
};

// One fleet's rows: each member's runs, figures and marks, then the fleet's
// median and threshold. `shown` writes a figure of a column as the table does.
template <typename Shown>
void expect_fleet_rows(const std::vector<std::string>& rows, const Json& fleet, const Json& columns,
                       const FleetFields& fields, Shown shown)
{
    for (const Json& member : fleet["members"]) {
        // The JSON's name is put through display_name before the search, because the row is looked
        // up by the name in its displayed form.
        const std::string name = display_name(member["name"].get<std::string>());
        const std::string line = line_of(rows, name);
        ASSERT_FALSE(line.empty()) << name;
        // Cutting the name off by its length keeps a name with blanks in it from shifting the
        // cells. Cell 0 is then the number of runs, and column `index` is cell 1 + index.
        const std::vector<std::string> cells = words(line.substr(name.size()));
        // At least this many and not exactly: a member's row may carry more after its last column,
        // unlike the median and threshold rows below.
        ASSERT_GE(cells.size(), 1 + columns.size()) << line;
        EXPECT_EQ(cells[0], std::to_string(member["runs"].get<int>()));
        EXPECT_EQ(member["single_run"], member["runs"] == 1);
        for (std::size_t index = 0; index < columns.size(); ++index) {
            // Figures and columns are parallel arrays matched by index. A null entry means the
            // member has no figure in that column, so `shown` must not be called on it.
            const Json& figure = member["figures"][index];
            EXPECT_EQ(cells[1 + index],
                      figure.is_null()
                          ? "-"
                          : shown(columns[index], figure[fields.figure]) + (figure["slow"] == true ? "<" : ""))
                << line;
        }
    }
    // These two rows have no cell for runs, so column `index` is cell `index` itself. The row's
    // name is cut off by length here too, as "fleet median" is two words.
    for (const auto& [row, field] :
         {std::pair{fields.median_row, fields.median}, std::pair{"threshold", fields.threshold}}) {
        const std::vector<std::string> cells = words(line_of(rows, row).substr(std::string(row).size()));
        ASSERT_EQ(cells.size(), columns.size()) << row;
        for (std::size_t index = 0; index < columns.size(); ++index) {
            const Json& value = columns[index][field];
            EXPECT_EQ(cells[index], value.is_null() ? "-" : shown(columns[index], value)) << row;
        }
    }
}

void expect_fleet(const std::string& table, const Json& fleet)
{
    const std::vector<std::string> rows = table_after(table, fleet["member_kind"].get<std::string>() + "  ");
    expect_fleet_rows(rows, fleet, fleet["levels"],
                      {"median", "rate_mb_per_s", "median_mb_per_s", "threshold_mb_per_s"},
                      [](const Json&, const Json& rate) { return shown_rate(rate); });
    // A line under the table for each slow member.
    for (const Json& member : fleet["members"]) {
        // Looks for a line that starts with the name, a colon and a blank; the blank comes from
        // line_of.
        const std::string said = line_of(lines_of(table), display_name(member["name"].get<std::string>()) + ":");
        // Checked both ways: a slow member without its line fails, and so does a line for a member
        // that the JSON does not call slow.
        EXPECT_EQ(member["slow"], !said.empty()) << member;
    }
}

void expect_companion_fleet(const std::string& table, const Json& fleet)
{
    // The search for the table starts here because vantrel's own fleet table may stand earlier in
    // the output under a heading that begins with the same member kind.
    const std::size_t from = table.find("Latency and wide bandwidth:");
    ASSERT_NE(from, std::string::npos) << table;
    const std::vector<std::string> rows = table_after(table, fleet["member_kind"].get<std::string>() + "  ", from);
    expect_fleet_rows(rows, fleet, fleet["columns"], {"fleet median", "value", "median", "threshold"},
                      [](const Json& column, const Json& value) {
                          // The unit decides the decimals column by column, since one table holds
                          // both latencies and bandwidths.
                          return fixed_text(value.get<double>(), column["unit"] == "ns" ? 3 : 1);
                      });
}

// The files of a scratch directory: each fixture copied under a new name,
// with its machine file and what `machine_lines` adds to it.
struct Copy {
    std::string name;
    std::string fixture;
    std::string machine_lines;
};

// Gives back the .txt paths alone, in the order of `copies`, which is the order the inputs have on
// the command line. The machine files are not passed: the report finds them by name beside their
// inputs.
std::vector<std::string> copies_in(const std::string& directory, const std::vector<Copy>& copies)
{
    std::vector<std::string> paths;
    for (const Copy& copy : copies) {
        const std::string path = directory + "/" + copy.name;
        write_file(path + ".txt", read_file(fixture(copy.fixture + ".txt")));
        // A machine file is written even when machine_lines is empty, and what is added goes ahead
        // of the fixture's own lines.
        write_file(path + ".machine", copy.machine_lines + read_file(fixture(copy.fixture + ".machine")));
        paths.push_back(path + ".txt");
    }
    return paths;
}

// Each case runs the program twice on the same arguments, and the parsed JSON then steers the walk
// through the table's text. A new case needs no expected figures of its own, but it must exit with
// 0, and a fleet case must have --fleet as its first argument.
TEST(JsonOutput, EveryViewGivesTheTablesFiguresVerdictsAndMarks)
{
    // Must outlive the loop at the end: the copies written while the cases are built are read when
    // the program runs.
    const ScratchDirectory directory;
    const std::string disturbed = "noise: disturbed by other work\nother work on cpu: 25.45 s in 50.50 s (50.4 %)\n";
    std::vector<std::string> fleet = fixture_runs_in("fleet");
    std::vector<std::string> cpus = fixture_runs_in("fleet-cpus");
    // Latency and bandwidth runs on three hosts whose caches their blocks
    // outgrow, so that the companions' fleet has L3 and memory figures.
    std::vector<Copy> companion_hosts;
    // Three hosts times two programs give six copies, such as "node1-latency" made from the
    // fixture latency-1. The host line is what sets copies of one fixture apart.
    for (const char* host : {"node1", "node2", "node3"}) {
        for (const char* program : {"latency", "bandwidth"}) {
            companion_hosts.push_back({concat({host, "-", program}), concat({program, "-1"}),
                                       concat({"host: ", host, "\nl3 cache: 128 Kb, shared by 4 cpus\n"})});
        }
    }
    const struct {
        std::string what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"two single runs", {fixture("gcc-1.txt"), fixture("clang-1.txt")}},
        {"repeats in two groups",
         {"--repeats=3", fixture("gcc-1.txt"), fixture("gcc-2.txt"), fixture("gcc-3.txt"), fixture("clang-1.txt"),
          fixture("clang-2.txt"), fixture("clang-3.txt")}},
        {"one run's levels", {fixture("gcc-1.txt")}},
        {"alternated pairs",
         [&] {
             std::vector<std::string> arguments{"--repeats=3"};
             for (const std::string& path : copies_in(directory.path,
                                                      {{"x-a-1", "gcc-1", ""},
                                                       {"x-a-2", "gcc-2", ""},
                                                       {"x-a-3", "gcc-3", ""},
                                                       {"x-b-1", "clang-1", ""},
                                                       {"x-b-2", "clang-2", ""},
                                                       {"x-b-3", "clang-3", ""}})) {
                 arguments.push_back(path);
             }
             return arguments;
         }()},
        {"a disturbed input", copies_in(directory.path, {{"quiet", "gcc-1", ""}, {"busy", "clang-1", disturbed}})},
        {"every program beside vantrel",
         {fixture("gcc-1.txt"), fixture("latency-1.txt"), fixture("latency-2.txt"), fixture("bandwidth-1.txt"),
          fixture("bandwidth-2.txt"), fixture("cores-1.txt")}},
        {"a disturbed latency run",
         copies_in(directory.path, {{"l1", "latency-1", ""}, {"l2", "latency-2", disturbed}})},
        {"all cores twice", {fixture("cores-1.txt"), fixture("cores-1.txt")}},
        {"a fleet of hosts",
         [&] {
             std::vector<std::string> arguments{"--fleet"};
             arguments.insert(arguments.end(), fleet.begin(), fleet.end());
             return arguments;
         }()},
        {"a fleet of one host's cpus",
         [&] {
             std::vector<std::string> arguments{"--fleet"};
             arguments.insert(arguments.end(), cpus.begin(), cpus.end());
             return arguments;
         }()},
        {"the companions' fleet",
         [&] {
             std::vector<std::string> arguments{"--fleet"};
             for (const std::string& path : copies_in(directory.path, companion_hosts)) {
                 arguments.push_back(path);
             }
             return arguments;
         }()},
    };
    // An ASSERT in this loop's own body ends the whole test and leaves the later cases unrun,
    // while one inside a helper leaves just that helper. SCOPED_TRACE adds the case's name to
    // failures in both.
    for (const auto& [what, arguments] : cases) {
        SCOPED_TRACE(what);
        const ProgramRun table = run_report(arguments);
        std::vector<std::string> with_json{"--json"};
        with_json.insert(with_json.end(), arguments.begin(), arguments.end());
        const ProgramRun json_run = run_report(with_json);
        ASSERT_EQ(table.exit_status, 0) << table.err;
        ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
        // Warnings go to standard error and have to be the same with --json as without it.
        EXPECT_EQ(json_run.err, table.err);
        // The first line break has to be the last character, so the output is a single line with
        // its end.
        EXPECT_EQ(json_run.out.find('\n'), json_run.out.size() - 1) << "one line";
        const Json json = Json::parse(json_run.out);
        EXPECT_EQ(json["format"], "vantrel report");
        EXPECT_EQ(json["version"], report_json_version);
        EXPECT_EQ(json["program"], "vantrel-report");
        const bool fleet_view = arguments.front() == "--fleet";
        EXPECT_EQ(json["view"], fleet_view ? "fleet" : "comparison");
        if (fleet_view) {
            // Either fleet may be null when its programs have no runs among the inputs; the check
            // after these two makes sure that not both are.
            if (!json["fleet"].is_null()) {
                expect_fleet(table.out, json["fleet"]);
            }
            if (!json["companion_fleet"].is_null()) {
                expect_companion_fleet(table.out, json["companion_fleet"]);
            }
            EXPECT_FALSE(json["fleet"].is_null() && json["companion_fleet"].is_null());
            // The fleet view has been checked in full here; what follows reads keys of the
            // comparison view.
            continue;
        }
        if (!json["vantrel"].is_null()) {
            expect_vantrel_rows(table.out, json["vantrel"]);
            expect_vantrel_levels(table.out, json["vantrel"]);
        }
        for (const Json& companion : json["companions"]) {
            expect_companion_rows(table.out, companion);
            expect_companion_levels(table.out, companion);
        }
    }
}

} // namespace

namespace {

TEST(JsonOutput, RatesTooShortToTimeAreNullAndNamesNotUtf8AreEscaped)
{
    // The first writing line Inf and the first reading line NaN, in a file
    // whose name is not UTF-8.
    const ScratchDirectory directory;
    std::string text = read_file(fixture("gcc-1.txt"));
    // Only the first place each rate occurs is changed. Both strings must stand in the fixture as
    // written here, since replace throws when find gives npos.
    for (const auto& [rate, replacement] :
         {std::pair{"19617.68 Mb/s", "Inf Mb/s"}, std::pair{"35498.67 Mb/s", "NaN Mb/s"}}) {
        text.replace(text.find(rate), std::string(rate).size(), replacement);
    }
    // The escape ends at the dot, which is no hexadecimal digit, so the name holds the single byte
    // 0xff. That byte can occur nowhere in UTF-8.
    const std::string odd = directory.path + "/odd\xff.txt";
    write_file(odd, text);
    // The altered file comes first, so it is the one the other is divided by. The second series
    // then has its rates but nothing to compare them with.
    const ProgramRun run = run_report({"--json", odd, fixture("gcc-1.txt")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const Json json = Json::parse(run.out);
    const Json& vantrel = json["vantrel"];
    // 0xff is 377 in octal: 3 × 64 + 7 × 8 + 7 = 255. The text after parsing still holds a
    // backslash and three digits, so the escape is part of the name itself and not JSON's own.
    EXPECT_EQ(vantrel["inputs"][0]["name"], directory.path + "/odd\\377.txt");
    EXPECT_EQ(vantrel["series"][0]["name"], directory.path + "/odd\\377.txt (8Gb per pass)");
    for (const std::size_t row : {std::size_t{0}, std::size_t{18}}) { // FIXsweep writing and reading at 1 KiB
        const Json& figures = vantrel["rows"][row]["series"];
        EXPECT_EQ(vantrel["rows"][row]["block_kb"], 1) << row;
        // The line was found in the input, so it counts as present, but it gave no finite rate.
        EXPECT_EQ(figures[0]["present"], 1);
        EXPECT_EQ(figures[0]["finite"], 0);
        EXPECT_TRUE(figures[0]["rate_mb_per_s"].is_null()) << figures;
        EXPECT_TRUE(figures[1]["ratio_to_first"].is_null()) << figures;
        EXPECT_TRUE(figures[1]["verdict"].is_null()) << figures;
        EXPECT_EQ(figures[1]["rate_mb_per_s"], row == 0 ? 19617.68 : 35498.67);
    }
    // One and not two: the NaN line is not counted among the Inf lines.
    EXPECT_EQ(vantrel["inputs"][0]["inf_lines"], 1);
}

// Groups recorded apart: the drift their bands were widened by, measured
// by the references the verdict line names, or the fixed allowance and why.
TEST(JsonOutput, GroupsRecordedApartGiveTheirDrift)
{
    const ScratchDirectory directory;
    std::vector<std::string> inputs;
    // Two runs half a minute apart, then two more an hour after the first pair. With --repeats=2
    // each pair becomes a group.
    const char* dates[] = {"01:00:00", "01:00:30", "02:00:00", "02:00:30"};
    for (std::size_t run = 0; run < 4; ++run) {
        const std::string name = directory.path + "/r" + std::to_string(run + 1);
        write_file(name + ".txt", "INTEGER   Copy:      1000.00 Mb/s\n");
        // The second group's memory reference is 11000 against 10000, a ratio of 1.1 and so a
        // widening of 10 percent. The L1d reference is the same throughout, which is why its ratio
        // is 1. Before and after agree within each run, so the drift lies wholly between the
        // groups.
        const std::string memory = run < 2 ? "10000.0" : "11000.0";
        write_file(name + ".machine",
                   std::string("date: 2027-01-02T") + dates[run] + "Z\nl3 cache: 32768 Kb\nreference: l1d read 90000.0 "
                       + "MiB/s, memory read " + memory + " MiB/s before; l1d read 90000.0 MiB/s, memory read " + memory
                       + " MiB/s after; blocks 24 Kb and 131072 Kb; vantrel-bandwidth 1.21\n");
        inputs.push_back(name + ".txt");
    }
    std::vector<std::string> arguments{"--json", "--repeats=2"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const ProgramRun run = run_report(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Held by value on purpose: the parsed document is a temporary, and a reference into it would
    // dangle after this statement.
    const Json against = Json::parse(run.out)["vantrel"]["series"][1]["against_first"];
    EXPECT_EQ(against["recorded_apart"], true);
    const Json drift = against["drift"];
    EXPECT_EQ(drift["measured"], true);
    EXPECT_NEAR(drift["memory"]["ratio"].get<double>(), 1.1, 1e-9);
    EXPECT_NEAR(drift["memory"]["widen_percent"].get<double>(), 10, 1e-9);
    EXPECT_NEAR(drift["l1d"]["ratio"].get<double>(), 1, 1e-9);
    EXPECT_TRUE(drift["why_fixed"].is_null());

    // Without the references: the fixed allowance, and why.
    for (std::size_t at = 0; at < 2; ++at) {
        write_file(directory.path + "/r" + std::to_string(at + 1) + ".machine",
                   std::string("date: 2027-01-02T") + dates[at] + "Z\n");
    }
    const Json fixed = Json::parse(run_report(arguments).out)["vantrel"]["series"][1]["against_first"]["drift"];
    EXPECT_EQ(fixed["measured"], false);
    EXPECT_EQ(fixed["why_fixed"], "no reference in the machine files of 2 runs");
    // Compared exactly, as 12.5 has an exact binary form; the measured values above come from a
    // division and need a tolerance.
    EXPECT_EQ(fixed["fixed_widen_percent"], 12.5);
    EXPECT_TRUE(fixed["memory"].is_null());
}

TEST(JsonOutput, WhatGoesWithIt)
{
    const ScratchDirectory directory;
    const std::string a = fixture("gcc-1.txt");
    const std::string try_help = "Try 'vantrel-report --help' for more information.\n";
    const std::string baseline = directory.path + "/baseline";
    // `err` is the start of what standard error must hold, not necessarily all of it. Exit status
    // 2 goes with options that do not fit together and 1 with an input that cannot be read.
    const struct {
        std::vector<std::string> arguments;
        int exit_status;
        std::string err;
    } cases[] = {
        {{"--json", "--csv", a},
         2,
         "vantrel-report: --json and --csv would both write to standard output: give one of them\n" + try_help},
        {{"--csv", a, "--json"},
         2,
         "vantrel-report: --json and --csv would both write to standard output: give one of them\n" + try_help},
        {{"--json", "--svg", "-", a},
         2,
         "vantrel-report: --json and --svg - would both write to standard output: give the chart a FILE\n" + try_help},
        // The baseline is the file it writes, in its own format: no JSON.
        {{"--fleet", "--baseline", baseline, "--json", a}, 2, "vantrel-report: --json does not go with --baseline\n"},
        // Nothing is written when an input cannot be read.
        {{"--json", a, directory.path + "/missing.txt"},
         1,
         "vantrel-report: cannot open " + directory.path + "/missing.txt: No such file or directory\n"},
    };
    for (const auto& [arguments, exit_status, err] : cases) {
        const ProgramRun run = run_report(arguments);
        // The message prints the first two arguments, so a case needs at least two.
        EXPECT_EQ(run.exit_status, exit_status) << arguments.front() << " " << arguments[1];
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(err)) << run.err;
    }
    // Has to come before the loop below, which writes a chart into the same directory. It also
    // shows that the refused --baseline left no file behind.
    EXPECT_EQ(file_names(directory.path), std::vector<std::string>{});
    // With a chart FILE the chart goes there and the JSON to standard
    // output, for the comparison and the fleet alike.
    for (const std::vector<std::string>& view : {std::vector<std::string>{a, fixture("latency-1.txt")},
                                                 std::vector<std::string>{"--fleet", a, fixture("clang-1.txt")}}) {
        const std::string chart = directory.path + "/chart.svg";
        std::vector<std::string> arguments{"--json", "--svg", chart};
        arguments.insert(arguments.end(), view.begin(), view.end());
        const ProgramRun run = run_report(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(Json::parse(run.out)["view"], view.front() == "--fleet" ? "fleet" : "comparison");
        EXPECT_NE(read_file(chart).find("</svg>"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(JsonOutput, OnATerminalEveryCharacterPastAsciiIsAnEscape)
{
    // A name with an accent and a right-to-left override, which would
    // reorder what a terminal shows after it.
    const ScratchDirectory directory;
    const std::string name = directory.path + "/caf\xc3\xa9\xe2\x80\xae.txt";
    write_file(name, read_file(fixture("gcc-1.txt")));
    RunSetup setup;
    setup.output = Sink::terminal;
    const ProgramRun run = run_report({"--json", name}, setup);
    ASSERT_EQ(run.exit_status, 0) << run.out;
    // The cast is needed where char is signed: a byte past 0x7f is negative there and would not
    // count as greater.
    EXPECT_EQ(
        std::count_if(run.out.begin(), run.out.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }), 0)
        << run.out;
    // Searched for in the raw output, where the escapes still stand as backslash, u and four
    // digits. Parsing turns them back into characters, so the check after this one finds the name
    // unchanged.
    EXPECT_NE(run.out.find("caf\\u00e9\\u202e.txt"), std::string::npos) << run.out;
    EXPECT_EQ(Json::parse(run.out)["vantrel"]["inputs"][0]["name"], name);
}

} // namespace

namespace {

TEST(JsonOutput, AFleetMemberSaysItsRunsAndWhichWereDisturbed)
{
    const ScratchDirectory directory;
    const std::string disturbed = "noise: disturbed by other work\n";
    std::vector<std::string> arguments{"--fleet", "--json"};
    // The host lines decide the members: the two n3 files become one member with two runs. l2-1
    // shares host n2 with a vantrel run but is another program's, so it must not add to that
    // member's runs.
    for (const std::string& path : copies_in(directory.path,
                                             {{"n1-1", "gcc-1", "host: n1\n"},
                                              {"n2-1", "gcc-1", "host: n2\n" + disturbed},
                                              {"n3-1", "gcc-1", "host: n3\n"},
                                              {"n3-2", "gcc-2", "host: n3\n"},
                                              {"l2-1", "latency-1", "host: n2\n" + disturbed}})) {
        arguments.push_back(path);
    }
    const ProgramRun run = run_report(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const Json json = Json::parse(run.out);
    const Json& members = json["fleet"]["members"];
    // Four vantrel runs on three hosts. The size is asserted because the loop below indexes
    // `expected`, which has three entries in the order n1, n2, n3.
    ASSERT_EQ(members.size(), 3U) << members;
    const struct {
        std::string name;
        int runs;
        bool disturbed;
    } expected[] = {{"n1", 1, false}, {"n2", 1, true}, {"n3", 2, false}};
    for (std::size_t index = 0; index < members.size(); ++index) {
        const Json& member = members[index];
        EXPECT_EQ(member["name"], expected[index].name);
        EXPECT_EQ(member["runs"], expected[index].runs);
        EXPECT_EQ(member["single_run"], expected[index].runs == 1);
        EXPECT_EQ(member["disturbed"], expected[index].disturbed);
        EXPECT_EQ(member["inputs"].size(), static_cast<std::size_t>(expected[index].runs));
        // The first input is enough to compare with the member here: n1 and n2 have one run each,
        // and neither run of n3 has the noise line added.
        EXPECT_EQ(member["inputs"][0]["disturbed"], expected[index].disturbed);
    }
    // The latency run is the companions' fleet's, disturbed as its machine file says.
    const Json& companions = json["companion_fleet"]["members"];
    // Hosts n1 and n3 have no companion runs, so they are not members of this fleet.
    ASSERT_EQ(companions.size(), 1U) << json["companion_fleet"];
    EXPECT_EQ(companions[0]["name"], "n2");
    EXPECT_EQ(companions[0]["inputs"][0]["label"], directory.path + "/l2-1.txt");
    EXPECT_EQ(companions[0]["disturbed"], true);
}

} // namespace
