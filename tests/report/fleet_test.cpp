// The fleet: how inputs are grouped into hosts or CPUs, the rule that marks
// a host slow, and the fleet view of real runs and of copies of one run with
// one host's L2 slowed, as table, CSV and chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report/model/fleet.h"
#include "report/view/fleet_table.h"
#include "report_run.h"

namespace {

const FleetKey l2_read{Benchmark::fix_sweep, 2, "L2", Operation::reading};
const FleetKey l2_write{Benchmark::fix_sweep, 2, "L2", Operation::writing};
const FleetKey memory_read{Benchmark::fix_sweep, memory_level, "memory", Operation::reading};

FleetInput host_input(const std::string& host, std::optional<std::uint32_t> cpu = std::nullopt)
{
    return {host + ".txt", host, cpu, {}};
}

TEST(FleetNames, GroupByHostElseCpuElseInput)
{
    struct Case {
        std::vector<FleetInput> inputs;
        std::vector<std::string> names;
        std::string kind;
    };
    const Case cases[] = {
        // Runs of several hosts, two of one host: that host's repeats.
        {{host_input("n1", 3), host_input("n2", 3), host_input("n1", 3)}, {"n1", "n2", "n1"}, "host"},
        // One host's CPUs, as --every-cpu saves them.
        {{host_input("vm", 1), host_input("vm", 2)}, {"cpu 1", "cpu 2"}, "cpu"},
        // Several hosts with several CPUs each, and one host with one CPU.
        {{host_input("a", 1), host_input("a", 2), host_input("b", 1)}, {"a cpu 1", "a cpu 2", "b"}, "host cpu"},
        // Repeats of one machine stay one.
        {{host_input("vm", 4), host_input("vm", 4)}, {"vm", "vm"}, "host"},
        // Older machine files without a host: by CPU.
        {{host_input("", 5), host_input("", 9)}, {"cpu 5", "cpu 9"}, "cpu"},
        // Nothing known: each input is its own.
        {{host_input(""), host_input("")}, {".txt", ".txt"}, "input"},
        // Among named hosts, a run without one is not taken for any of them.
        {{host_input("n1", 9), host_input("n2", 9), {"old.txt", "", 9, {}}}, {"n1", "n2", "old.txt"}, "host"},
    };
    for (const Case& one : cases) {
        const FleetNames named = fleet_names(one.inputs);
        EXPECT_EQ(named.names, one.names) << testing::PrintToString(one.names);
        EXPECT_EQ(named.kind, one.kind) << testing::PrintToString(one.names);
    }
}

std::vector<std::string> member_names(const Fleet& fleet)
{
    std::vector<std::string> names;
    for (const FleetMember& member : fleet.members) {
        names.push_back(member.name);
    }
    return names;
}

// Inputs in a shell glob's order, rows by host with numbers as numbers,
// then by CPU.
TEST(FleetNames, RowsInTheNaturalOrderOfHostsThenCpus)
{
    struct Case {
        std::vector<FleetInput> inputs;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{host_input("node10"), host_input("node100"), host_input("node2"), host_input("node9")},
         {"node2", "node9", "node10", "node100"}},
        {{host_input("vm", 10), host_input("vm", 11), host_input("vm", 9), host_input("vm", 0)},
         {"cpu 0", "cpu 9", "cpu 10", "cpu 11"}},
        {{host_input("rack10-n1", 12), host_input("rack10-n1", 3), host_input("rack2-n10", 1),
          host_input("rack2-n9", 5)},
         {"rack2-n9", "rack2-n10", "rack10-n1 cpu 3", "rack10-n1 cpu 12"}},
        // Numbers of any length, leading zeros or not, letters as bytes.
        {{host_input("n00012"), host_input("n1b"), host_input("n1a"), host_input("n1"),
          host_input("n123456789012345678901"), host_input("n012")},
         {"n1", "n1a", "n1b", "n00012", "n012", "n123456789012345678901"}},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(member_names(build_fleet(one.inputs, 10)), one.names) << testing::PrintToString(one.names);
    }
}

// A fleet of hosts with one rate each at L2 read, as (rate, low, high).
Fleet one_level_fleet(const std::vector<std::vector<BandedRate>>& hosts, double tolerance_percent = 10)
{
    std::vector<FleetInput> inputs;
    for (std::size_t host = 0; host < hosts.size(); ++host) {
        for (const BandedRate& run : hosts[host]) {
            FleetInput input = host_input("h" + std::to_string(host + 1));
            input.rates[l2_read] = run;
            inputs.push_back(input);
        }
    }
    return build_fleet(inputs, tolerance_percent);
}

std::vector<std::string> slow_hosts(const Fleet& fleet)
{
    std::vector<std::string> names;
    for (const FleetMember& member : fleet.members) {
        if (!member.slow.empty()) {
            names.push_back(member.name);
        }
    }
    return names;
}

BandedRate at(double rate, double spread = 1)
{
    return {rate, {rate - spread, rate + spread}};
}

TEST(FleetRule, SlowBelowTheMarginAndWithItsWholeBand)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<std::vector<BandedRate>> hosts;
        std::vector<std::string> slow;
    };
    const Case cases[] = {
        {"a tight fleet: 10% below is the threshold", {{at(100)}, {at(101)}, {at(99)}, {at(100)}, {at(70)}}, {"h5"}},
        {"just above the threshold of 90", {{at(100)}, {at(100)}, {at(100)}, {at(90.5, 0.4)}}, {}},
        {"its band reaches over the threshold", {{at(100)}, {at(100)}, {at(100)}, {{80, {75, 91}}}}, {}},
        {"a run of one clock unit has no upper bound", {{at(100)}, {at(100)}, {at(100)}, {{50, {40, inf}}}}, {}},
        // Median 95, deviations 5 5 15 15 25 35: MAD 15, margin 3 x 1.4826 x 15 = 66.7.
        {"a spread fleet widens the margin", {{at(100)}, {at(80)}, {at(120)}, {at(90)}, {at(110)}, {at(60)}}, {}},
        {"and a host far below it is still slow",
         {{at(100)}, {at(80)}, {at(120)}, {at(90)}, {at(110)}, {at(20)}},
         {"h6"}},
        {"two hosts: neither is below the other's fleet", {{at(100)}, {at(50)}}, {}},
        // h4's runs: 70, 72 and 99; its median is low, its own range is not.
        {"a host's own runs reach the fleet", {{at(100)}, {at(100)}, {at(100)}, {at(70), at(72), at(99)}}, {}},
        {"a host whose runs all lie low", {{at(100)}, {at(100)}, {at(100)}, {at(70), at(72), at(74)}}, {"h4"}},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(slow_hosts(one_level_fleet(one.hosts)), one.slow) << one.what;
    }
    // The tolerance is the one the plateaus use: 20% spares the host at 85.
    EXPECT_EQ(slow_hosts(one_level_fleet({{at(100)}, {at(100)}, {at(100)}, {at(85)}}, 10)),
              std::vector<std::string>{"h4"});
    EXPECT_TRUE(slow_hosts(one_level_fleet({{at(100)}, {at(100)}, {at(100)}, {at(85)}}, 20)).empty());

    const Fleet fleet = one_level_fleet({{at(100)}, {at(101)}, {at(99)}, {at(100)}, {at(70)}});
    ASSERT_EQ(fleet.levels.size(), 1U);
    EXPECT_EQ(fleet.levels[0].member_count, 5U);
    EXPECT_DOUBLE_EQ(fleet.levels[0].median_mb_per_s, 100);
    EXPECT_DOUBLE_EQ(fleet.levels[0].median_absolute_deviation_mb_per_s, 1);
    EXPECT_DOUBLE_EQ(fleet.levels[0].threshold_mb_per_s, 90);
}

TEST(FleetRule, NamesTheLevelsAHostIsSlowAt)
{
    std::vector<FleetInput> inputs;
    for (const char* host : {"a", "b", "c", "d"}) {
        FleetInput input = host_input(host);
        const bool slow = host == std::string("c");
        input.rates[l2_read] = at(slow ? 50 : 100);
        input.rates[l2_write] = at(slow ? 40 : 80);
        input.rates[memory_read] = at(slow ? 5 : 10, 0.1);
        inputs.push_back(input);
    }
    const Fleet fleet = build_fleet(inputs, 10);
    ASSERT_EQ(fleet.members.size(), 4U);
    EXPECT_EQ(slow_levels_text(fleet.members[2], false), "L2 read, write; memory read");
    EXPECT_EQ(slow_levels_text(fleet.members[2], true), "FIXsweep L2 read, write; FIXsweep memory read");
    EXPECT_EQ(slow_levels_text(fleet.members[0], false), "");
    // Reading before writing, memory after the caches.
    ASSERT_EQ(fleet.levels.size(), 3U);
    EXPECT_EQ(fleet.levels[0].key, l2_read);
    EXPECT_EQ(fleet.levels[2].key, memory_read);
}

std::vector<std::string> files_in(const std::string& directory)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(fixture(directory))) {
        if (entry.path().extension() == ".txt") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Five copies of one real run, each line's clock units moved by up to 2%,
// with node0003's lines of 65 to 256 Kb slowed to 70%: its L2 (1024 Kb,
// after an L1d of 48 Kb, counts 97 to 512 Kb) is slow, reading and writing,
// and nothing else of any host.
TEST(FleetView, MarksTheHostWithTheSlowL2AtL2Only)
{
    std::vector<std::string> arguments = {"--fleet"};
    const std::vector<std::string> files = files_in("fleet");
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
    EXPECT_EQ(lines.back(), "node0003: slow at L2 read, write");
    for (auto at = header; at != lines.end(); ++at) {
        const std::string& line = *at;
        const bool slow_row = line.starts_with("node0003 ");
        EXPECT_EQ(line.ends_with("L2 read, write"), slow_row || line == lines.back()) << line;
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

// Real runs of two machines with different caches: each run's levels come
// from its own machine file, and the machines' runs are told apart.
TEST(FleetView, TakesEachMachinesOwnLevels)
{
    // long-1 (L1d 32 Kb, L2 512 Kb) names no host; the survey's CPUs of
    // another machine (L1d 48 Kb, L2 1024 Kb) do.
    const ProgramRun run = run_report({"--fleet", "--csv", fixture("long-1.txt"), fixture("fleet-cpus/vm-cpu9-1.txt"),
                                       fixture("fleet-cpus/vm-cpu12-1.txt")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> rows = lines_of(run.out);
    const auto row_of = [&](const std::string& start) {
        const auto found
            = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(start); });
        return found == rows.end() ? std::string() : *found;
    };
    // cpu 9's L2 reading: the median of its 128, 256 and 512 Kb lines,
    // 32411.83, 33885.09 and 32411.83, each with its clock bounds.
    EXPECT_TRUE(row_of("cpu 9,1,FIXsweep,L2,reading,").starts_with("cpu 9,1,FIXsweep,L2,reading,32411.83,")) << run.out;
    // long-1's L2 reading: of its 128 and 256 Kb lines only (27108.07 and
    // 28131.02), not of 512 Kb, where its L2 ends.
    EXPECT_TRUE(row_of(fixture("long-1.txt") + ",1,FIXsweep,L2,reading,")
                    .starts_with(fixture("long-1.txt") + ",1,FIXsweep,L2,reading,27619.5"))
        << run.out;
    // Only long-1 ran the floating-point sweep.
    EXPECT_NE(row_of(fixture("long-1.txt") + ",1,REALsweep,L1d,reading,"), "");
    EXPECT_EQ(row_of("cpu 9,1,REALsweep"), "");
}

TEST(FleetView, DrawsAStripPerLevelRateAndNamesTheSlowHost)
{
    std::vector<std::string> arguments = {"--fleet", "--svg", "-"};
    const std::vector<std::string> files = files_in("fleet");
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramRun run = run_report(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string& svg = run.out;
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
    std::size_t strips = 0;
    for (std::size_t at = svg.find("<g class=\"strip\""); at != std::string::npos;
         at = svg.find("<g class=\"strip\"", at + 1)) {
        ++strips;
    }
    EXPECT_EQ(strips, 8U);
    std::size_t names = 0;
    for (std::size_t at = svg.find("class=\"slow-name\""); at != std::string::npos;
         at = svg.find("class=\"slow-name\"", at + 1)) {
        ++names;
        EXPECT_EQ(svg.substr(svg.find('>', at) + 1, 8), "node0003");
    }
    EXPECT_EQ(names, 2U); // at L2 read and L2 write
    EXPECT_NE(svg.find("id=\"FIXsweep-L2-reading\""), std::string::npos);
}

TEST(FleetView, RefusesRepeats)
{
    const ProgramRun run = run_report({"--fleet", "--repeats", fixture("long-1.txt")});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_TRUE(run.err.starts_with("vantrel-report: --fleet groups the inputs by their machine files' hosts"))
        << run.err;
}

} // namespace
