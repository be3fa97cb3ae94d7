// Tests of the companions' fleet: a host whose latency is clearly above the
// fleet, or whose bandwidth is clearly below it, is marked; a better one
// never is.
#include <gtest/gtest.h>

#include "common/child.h"
#include "common/files.h"
#include "report/model/companion_fleet.h"
#include "report/view/svg_companion_fleet.h"

namespace {

// L1d 4 Kb, L2 16 Kb, L3 128 Kb: L3 counts 64 Kb, memory 512 Kb and up.
MachineFacts small_machine(const std::string& host)
{
    MachineFacts machine;
    machine.host = host;
    machine.caches = {{1, CacheType::data, 4, 1}, {2, CacheType::unified, 16, 1}, {3, CacheType::unified, 128, 4}};
    return machine;
}

CompanionFleetInput input_of(Companion program, const std::string& host, const std::string& kind, double l3,
                             double memory)
{
    CompanionRun run;
    run.program = program;
    run.name = host + ".txt";
    run.width = "avx512";
    for (const auto& [block_kb, value] : {std::pair{64u, l3}, std::pair{512u, memory}, std::pair{1024u, memory}}) {
        CompanionPoint point;
        point.kind = kind;
        point.block_kb = block_kb;
        point.value = value;
        point.spread_percent = 0.5;
        set_band(point, value, value);
        run.points.push_back(point);
    }
    FleetInput place;
    place.label = run.name;
    place.host = host;
    return {place, build_companion_comparison({run}, make_series(1, 1), {small_machine(host)}, false)};
}

TEST(CompanionFleet, MarksAHigherLatencyAndALowerBandwidthButNeverABetterHost)
{
    // Latencies in ns and read bandwidths in MiB/s of five hosts: node5's
    // memory is slow both ways; node4's L3 latency is far better than the
    // rest and must not be marked.
    const struct {
        const char* host;
        double l3_ns;
        double memory_ns;
        double l3_read;
        double memory_read;
    } hosts[] = {
        {"node1", 10.0, 80, 100000, 10000}, {"node2", 10.2, 82, 101000, 10100}, {"node3", 9.9, 81, 99000, 9900},
        {"node4", 4.0, 79, 100500, 10050},  {"node5", 10.1, 120, 99500, 6000},
    };
    std::vector<CompanionFleetInput> inputs;
    for (const auto& one : hosts) {
        inputs.push_back(input_of(Companion::latency, one.host, "base", one.l3_ns, one.memory_ns));
        inputs.push_back(input_of(Companion::bandwidth, one.host, "read", one.l3_read, one.memory_read));
    }
    const CompanionFleet fleet = build_companion_fleet(inputs, 10);
    EXPECT_EQ(fleet.member_kind, "host");
    ASSERT_EQ(fleet.members.size(), 5u);
    std::vector<std::string> names;
    for (const CompanionFleetColumn& column : fleet.columns) {
        names.push_back(companion_column_name(column));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"L3 latency ns", "memory latency ns", "L3 read MiB/s", "memory read MiB/s"}))
        << "no write was measured";
    EXPECT_DOUBLE_EQ(fleet.columns[1].median, 81);
    // The latency's threshold lies above the median: 81 + max(8.1, 3 x 1.4826 x 1).
    EXPECT_DOUBLE_EQ(fleet.columns[1].threshold, 81 + 8.1);
    EXPECT_DOUBLE_EQ(fleet.columns[3].threshold, 10000 - 1000);
    for (const CompanionFleetMember& member : fleet.members) {
        const bool node5 = member.name == "node5";
        EXPECT_FALSE(member.figures[0]->slow) << member.name << ": a better L3 latency is never slow";
        EXPECT_EQ(member.figures[1]->slow, node5) << member.name;
        EXPECT_FALSE(member.figures[2]->slow) << member.name;
        EXPECT_EQ(member.figures[3]->slow, node5) << member.name;
        EXPECT_EQ(member.runs.size(), 2u) << "one latency and one bandwidth run";
    }

    // Its chart: a strip per column, node5 drawn slow in two of them, and a
    // document an XML parser reads.
    const std::string chart = svg_companion_fleet_chart("", fleet);
    const auto count = [&](const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = chart.find(part); at != std::string::npos; at = chart.find(part, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("<g class=\"companion-strip\">"), 4u);
    EXPECT_EQ(count("<circle class=\"slow\""), 2u);
    EXPECT_EQ(count("<circle class=\"host\""), 18u);
    const ScratchDirectory directory;
    write_file(directory.path + "/fleet.svg", chart);
    const ProgramRun parsed = run_child({"xmllint", "--noout", directory.path + "/fleet.svg"});
    EXPECT_EQ(parsed.exit_status, 0) << parsed.err;
}

TEST(CompanionFleet, AHostWhoseBandReachesTheThresholdIsNotMarked)
{
    // node4's memory latency of 92 ns is past the threshold 81 + 8.1, but
    // its rounds spread 40 % and reach below it.
    std::vector<CompanionFleetInput> inputs;
    for (const auto& [host, memory] :
         {std::pair{"node1", 80.0}, std::pair{"node2", 82.0}, std::pair{"node3", 81.0}, std::pair{"node4", 92.0}}) {
        inputs.push_back(input_of(Companion::latency, host, "base", 10, memory));
    }
    for (CompanionPoint& point : inputs[3].run.runs.front().points) {
        point.spread_percent = 40;
        set_band(point, point.value, point.value);
    }
    inputs[3].run = build_companion_comparison(inputs[3].run.runs, make_series(1, 1), inputs[3].run.machines, false);
    const CompanionFleet fleet = build_companion_fleet(inputs, 10);
    EXPECT_GT(fleet.members[3].figures[1]->value, fleet.columns[1].threshold);
    EXPECT_FALSE(fleet.members[3].figures[1]->slow);
}

} // namespace
