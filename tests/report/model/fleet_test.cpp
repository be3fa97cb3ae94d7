// The fleet: how inputs are grouped into hosts or CPUs, and the rule that
// marks a host slow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report/model/fleet.h"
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
        // Median 100, deviations 40 12 10 0 0 10 12: MAD 10, margin 44.5,
        // threshold 55.5. 3 x MAD alone (70) would mark the host at 60.
        {"the margin is 3 x 1.4826 x MAD, not 3 x MAD",
         {{at(100)}, {at(110)}, {at(90)}, {at(100)}, {at(112)}, {at(88)}, {at(60)}},
         {}},
        {"and a host under it is slow",
         {{at(100)}, {at(110)}, {at(90)}, {at(100)}, {at(112)}, {at(88)}, {at(50)}},
         {"h7"}},
        {"a host clearly faster than the rest is never slow",
         {{at(100)}, {at(101)}, {at(99)}, {at(100)}, {at(200)}},
         {}},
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

} // namespace
