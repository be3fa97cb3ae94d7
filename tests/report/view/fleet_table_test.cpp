// The fleet as a table and as CSV, of five copies of one real run with one
// host's L2 slowed.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/view/fleet_table.h"
#include "report_run.h"

namespace {

// Five copies of one real run, each line's clock units moved by up to 2%,
// with node0003's lines of 65 to 256 Kb slowed to 70%: its L2 (1024 Kb,
// after an L1d of 48 Kb, counts 97 to 512 Kb) is slow, reading and writing,
// and nothing else of any host.
TEST(FleetTable, MarksTheHostWithTheSlowL2AtL2Only)
{
    std::vector<std::string> arguments = {"--fleet"};
    const std::vector<std::string> files = fixture_runs_in("fleet");
    ASSERT_EQ(files.size(), 5U);
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramRun table = run_report(arguments);
    ASSERT_EQ(table.exit_status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    const std::vector<std::string> lines = lines_of(table.out);
    EXPECT_EQ(lines.front(), "Fleet of 5 hosts by the rates of their cache levels");
    const auto header
        = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("host "); });
    ASSERT_NE(header, lines.end());
    EXPECT_NE(header->find("L1d read"), std::string::npos);
    EXPECT_NE(header->find("memory write"), std::string::npos);
    // Each host has one run: the verdict names itself for what it is.
    const auto slow_line = std::find(lines.begin(), lines.end(), "node0003: slow at L2 read, write");
    ASSERT_NE(slow_line, lines.end());
    ASSERT_EQ(lines.end() - slow_line, 4);
    EXPECT_EQ(slow_line[1],
              "Every host has a single run: one run can dip by a quarter or more for several block "
              "sizes on a");
    for (auto at = header; at != slow_line; ++at) {
        const std::string& line = *at;
        const bool slow_row = line.starts_with("node0003 ");
        EXPECT_EQ(line.ends_with("L2 read, write"), slow_row) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '<'), slow_row ? 2 : 0) << line;
    }

    arguments.insert(arguments.begin(), "--csv");
    const ProgramRun csv = run_report(arguments);
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    const std::vector<std::string> rows = lines_of(csv.out);
    ASSERT_EQ(rows.size(), 1 + 5 * 8U); // every host at L1d, L2, L3 and memory, read and write
    EXPECT_EQ(rows.front(), fleet_csv_header);
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const bool slow = rows[row].starts_with("node0003,1,FIXsweep,L2,");
        EXPECT_EQ(rows[row].ends_with(",yes"), slow) << rows[row];
        EXPECT_TRUE(slow || rows[row].ends_with(",no")) << rows[row];
    }
}

TEST(FleetTable, ShortensALongHostNameAndCountsTheHostsOfOneRun)
{
    const FleetKey l2_read{Benchmark::fix_sweep, 2, "L2", Operation::reading};
    std::vector<FleetInput> inputs;
    const std::string long_host = std::string(100000, 'n') + "\xC3\xA9";
    for (const std::string& host : {std::string("a"), std::string("a"), std::string("b"), long_host}) {
        FleetInput input{host + ".txt", host, std::nullopt, {}};
        input.rates[l2_read] = {100, {99, 101}};
        inputs.push_back(input);
    }
    const Fleet fleet = build_fleet(inputs, 10);
    const std::string text = fleet_table_text(fleet);
    for (const std::string& line : lines_of(text)) {
        EXPECT_LE(line.size(), 100U) << line.substr(0, 120);
    }
    EXPECT_NE(text.find("\n" + std::string(45, 'n') + "...  "), std::string::npos) << "cut to 48 columns, marked";
    EXPECT_NE(text.find("2 of 3 hosts have a single run"), std::string::npos);
    EXPECT_NE(fleet_csv_text(fleet).find(long_host), std::string::npos) << "the CSV keeps it whole";
}

} // namespace
