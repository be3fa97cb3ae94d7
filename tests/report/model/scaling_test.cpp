// Tests of the runs of vantrel-bandwidth on many cores: their lines taken
// apart from the one-core lines, rows by cores, the most cores' figure, its
// place in the per-level summary and the fleet, and the saturation named.
#include <gtest/gtest.h>

#include "format/machine_file.h"
#include "report/model/companion_fleet.h"
#include "report/view/companion_table.h"
#include "report/view/level_summary.h"

namespace {

// Makes one line of a companion run with a single known value. Zero cores marks a one-core line,
// which take_scaling leaves in the run; a count of 1 or more marks a many-core line. The block
// stays at 4096 Kb, so the rows differ by kind and cores alone.
CompanionPoint point(const std::string& kind, std::uint32_t cores, double value)
{
    CompanionPoint made;
    made.kind = kind;
    made.block_kb = 4096;
    made.cores = cores;
    made.value = value;
    made.spread_percent = 1;
    // Comes back as the second figure of a scaling row, where the first test reads 2.5 from
    // per_cycle.
    made.fairness_percent = 2.5;
    set_band(made, value, value);
    return made;
}

// One-core lines, then memory read and write on 1, 2 and 4 cores.
CompanionRun many_core_run(const std::string& name, double memory_read_on_four)
{
    CompanionRun run;
    run.program = Companion::bandwidth;
    run.name = name;
    run.width = "avx512";
    // The reads stand in the order 1, 4, 2 cores, so a comparison that kept the order of the lines
    // would fail the row check.
    run.points = {point("read", 0, 100000),       point("memory read", 1, 12000),
                  point("memory write", 1, 9000), point("memory read", 4, memory_read_on_four),
                  point("memory read", 2, 23000), point("memory write", 2, 17000),
                  point("memory write", 4, 20000)};
    // Two pairs of cores and rate: where the rate saturates, then the largest. Both are the
    // four-core read here, as the report's sentence shows.
    run.saturations = {{"memory read", 4, memory_read_on_four, 4, memory_read_on_four}};
    return run;
}

TEST(Scaling, ItsLinesAreTakenApartAndItsRowsGoUpInCores)
{
    CompanionRun run = many_core_run("a.txt", 40000);
    // take_scaling changes its argument: of the seven points one stays in run and six are
    // returned, and the saturation goes with the six.
    const std::optional<CompanionRun> scaling = take_scaling(run);
    ASSERT_TRUE(scaling);
    EXPECT_EQ(run.points.size(), 1u) << "the one-core read stays";
    EXPECT_TRUE(run.saturations.empty());
    EXPECT_EQ(scaling->program, Companion::scaling);
    EXPECT_EQ(scaling->points.size(), 6u);
    EXPECT_EQ(scaling->saturations.size(), 1u);
    CompanionRun one_core = run;
    EXPECT_FALSE(take_scaling(one_core)) << "no many-core line";

    const CompanionComparison comparison
        = build_companion_comparison({*scaling}, make_series(1, 1), {std::nullopt}, false);
    // Sorted by kind, then by cores, whatever order the lines came in.
    const std::vector<CompanionRow> rows{{"memory read", 4096, 1},  {"memory read", 4096, 2},
                                         {"memory read", 4096, 4},  {"memory write", 4096, 1},
                                         {"memory write", 4096, 2}, {"memory write", 4096, 4}};
    EXPECT_EQ(comparison.rows, rows);
    EXPECT_DOUBLE_EQ(comparison.series[0].figures[2].per_cycle, 2.5) << "a scaling row's second figure is fairness";
    // One figure per kind, from its row with the most cores: the read gives 40000 on 4 cores, not
    // 23000 on 2.
    const std::vector<AllCoreFigure> most = all_core_figures(comparison, comparison.series[0]);
    ASSERT_EQ(most.size(), 2u);
    EXPECT_EQ(most[0].kind, "memory read");
    EXPECT_EQ(most[0].cores, 4u);
    EXPECT_DOUBLE_EQ(most[0].figure->median, 40000);

    const std::string text = companion_report_text(comparison);
    EXPECT_NE(text.find("level, operation  cores  block KiB  [1] MiB/s  fairness %"), std::string::npos) << text;
    EXPECT_NE(text.find("[1] memory read saturates at 4 cores, 40000.0 MiB/s, within 5 % of the largest: 4 cores, "
                        "40000.0 MiB/s\n"),
              std::string::npos)
        << text;
}

TEST(Scaling, TheAllCoreFiguresStandInTheLevelSummaryAndTheFleet)
{
    std::vector<CompanionFleetInput> inputs;
    for (const auto& [host, memory_read] : {std::pair{"node1", 40000.0}, std::pair{"node2", 41000.0},
                                            std::pair{"node3", 39500.0}, std::pair{"node4", 20000.0}}) {
        CompanionRun run = many_core_run(std::string(host) + ".txt", memory_read);
        FleetInput place;
        place.label = run.name;
        place.host = host;
        // Only the many-core part goes into the fleet; the one-core read stays behind in run and
        // so gives no column below.
        inputs.push_back(
            {place, build_companion_comparison({*take_scaling(run)}, make_series(1, 1), {std::nullopt}, false)});
    }
    // Beside one core's wide read of the same run, on a machine whose
    // memory starts at 512 Kb.
    MachineFacts machine;
    // Four times the last level's 128 Kb is 512 Kb, so the read at 4096 Kb counts for memory.
    machine.caches = {{1, CacheType::data, 4, 1}, {2, CacheType::unified, 16, 1}, {3, CacheType::unified, 128, 4}};
    CompanionRun one_core = many_core_run("node1.txt", 40000);
    (void)take_scaling(one_core);
    const CompanionComparison wide = build_companion_comparison({one_core}, make_series(1, 1), {machine}, false);
    // The rates in MiB/s are turned into GB/s by 1048576 / 1e9: 40000 gives 41.94.
    const std::string summary = family_levels_text(nullptr, {wide, inputs[0].run});
    EXPECT_NE(summary.find("  memory  one core's wide read (avx512)   100000.0 MiB/s  104.86 GB/s         -\n"
                           "          all 4 cores' read (aggregate)    40000.0 MiB/s   41.94 GB/s         -\n"
                           "          all 4 cores' write (aggregate)   20000.0 MiB/s   20.97 GB/s         -\n"),
              std::string::npos)
        << summary;

    // The reads of node1 to node3 lie within 4% of each other, inside the 10 given here, while
    // node4's 20000 is about half of them. The writes are 20000 on all four, so none is slow.
    const CompanionFleet fleet = build_companion_fleet(inputs, 10);
    ASSERT_EQ(fleet.columns.size(), 2u);
    EXPECT_EQ(companion_column_name(fleet.columns[0]), "all-core memory read MiB/s");
    EXPECT_EQ(companion_column_name(fleet.columns[1]), "all-core memory write MiB/s");
    for (const CompanionFleetMember& member : fleet.members) {
        EXPECT_EQ(member.figures[0]->slow, member.name == "node4") << member.name << ": half the others' read";
        EXPECT_FALSE(member.figures[1]->slow) << member.name;
    }
}

} // namespace
