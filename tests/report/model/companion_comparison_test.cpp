// Tests of comparing companion runs: which way a difference counts for a
// latency and for a bandwidth, the noise, and each level's figure.
#include <gtest/gtest.h>

#include "format/machine_file.h"
#include "report/model/companion_comparison.h"
#include "report/view/companion_table.h"

namespace {

// Both bounds handed to set_band are the value itself, so spread_percent, zero by default, is the
// only uncertainty a test gives a point.
CompanionPoint point(const std::string& kind, std::uint32_t block_kb, double value, double spread_percent = 0)
{
    CompanionPoint made;
    made.kind = kind;
    made.block_kb = block_kb;
    made.value = value;
    made.spread_percent = spread_percent;
    made.per_cycle = value / 2;
    set_band(made, value, value);
    return made;
}

CompanionRun run_of(Companion program, const std::string& name, std::vector<CompanionPoint> points)
{
    CompanionRun run;
    run.program = program;
    run.name = name;
    run.points = std::move(points);
    return run;
}

// There is no L3, so the 1024 Kb L2 is the last level and memory counts from four times its size,
// 4096 Kb.
MachineFacts machine_of_two_levels()
{
    MachineFacts machine;
    machine.caches = {{1, CacheType::data, 32, 1}, {2, CacheType::unified, 1024, 1}};
    return machine;
}

TEST(CompanionComparison, ALargerLatencyIsSlowerAndALargerBandwidthFaster)
{
    // The first four cases swap the same two values, so a latency and a bandwidth must give
    // opposite verdicts for the same change.
    const struct {
        Companion program;
        double first;
        double second;
        double spread_percent;
        Verdict verdict;
    } cases[] = {
        {Companion::latency, 4.0, 5.0, 1, Verdict::slower},
        {Companion::latency, 5.0, 4.0, 1, Verdict::faster},
        {Companion::bandwidth, 4.0, 5.0, 1, Verdict::faster},
        {Companion::bandwidth, 5.0, 4.0, 1, Verdict::slower},
        {Companion::latency, 5.0, 5.0, 0, Verdict::within_noise},
        // Rounds 15 % either side: 3.4 .. 4.6 and 4.25 .. 5.75 meet.
        {Companion::latency, 4.0, 5.0, 15, Verdict::within_noise},
        {Companion::bandwidth, 4.0, 5.0, 15, Verdict::within_noise},
    };
    for (const auto& one : cases) {
        // Both runs hold one point of the same kind and block size, so they share a single row and
        // figures[0] is the whole comparison.
        std::vector<CompanionRun> runs{run_of(one.program, "a", {point("k", 1, one.first, one.spread_percent)}),
                                       run_of(one.program, "b", {point("k", 1, one.second, one.spread_percent)})};
        // make_series(2, 1) puts each run in a series of its own: series[0] is the baseline and
        // series[1] is judged against it. Without machine facts there are no levels, which this
        // test does not need.
        const CompanionComparison comparison
            = build_companion_comparison(runs, make_series(2, 1), {std::nullopt, std::nullopt}, false);
        const CompanionFigure& figure = comparison.series[1].figures[0];
        EXPECT_EQ(figure.verdict, one.verdict) << one.first << " then " << one.second;
        // The ratio is always second over first, whichever way is better: 5 after 4 gives 1.25 for
        // a slower latency and for a faster bandwidth. It is present within the noise too.
        EXPECT_DOUBLE_EQ(*figure.ratio_to_first, one.second / one.first);
        EXPECT_EQ(comparison.series[1].slower_rows, one.verdict == Verdict::slower ? 1u : 0u);
        EXPECT_EQ(comparison.series[1].faster_rows, one.verdict == Verdict::faster ? 1u : 0u);
    }
}

TEST(CompanionComparison, RowsJoinEveryRunsBlocksAndARunLackingOneShowsNone)
{
    // Run b lists 2 Kb before 1 Kb, so the expected rows also show that the order within a run
    // does not matter.
    std::vector<CompanionRun> runs{
        run_of(Companion::latency, "a", {point("base", 1, 1), point("base", 4, 2), point("huge", 1, 1)}),
        run_of(Companion::latency, "b", {point("base", 2, 1), point("base", 1, 1)})};
    const CompanionComparison comparison
        = build_companion_comparison(runs, make_series(2, 1), {std::nullopt, std::nullopt}, false);
    // Rows are ordered by kind, then by block size, and the 1 Kb block that both runs measured
    // appears once.
    const std::vector<CompanionRow> rows{{"base", 1}, {"base", 2}, {"base", 4}, {"huge", 1}};
    EXPECT_EQ(comparison.rows, rows);
    // Figures are indexed like the rows, so a run keeps an empty figure for a row it lacks and
    // later indices stay aligned.
    EXPECT_EQ(comparison.series[0].figures[1].present_count, 0u) << "a has no 2 Kb";
    EXPECT_EQ(comparison.series[1].figures[3].verdict, Verdict::none) << "b has no huge pages";
}

TEST(CompanionComparison, ALevelTakesTheMedianOfTheBlocksInsideItAndRepeatsTheirSpread)
{
    // L1d of 32 Kb counts 1 .. 16 Kb; L2 of 1024 Kb counts 65 .. 512 Kb;
    // 32, 64 and 1024 Kb lie in neither, and memory starts at 4096 Kb.
    const auto points = [](double scale) {
        std::vector<CompanionPoint> made;
        // The values stand for 1 to 2048 Kb, doubling. The 9 at 32 Kb and the 20 at 2048 Kb would
        // show if a block outside the levels were counted; the 1.2 and the 5 inside them would
        // shift a mean but not a median.
        const double values[] = {1, 1, 1.2, 1, 1, 9, 4, 4, 5, 4, 4, 20};
        std::uint32_t block_kb = 1;
        for (const double value : values) {
            made.push_back(point("base", block_kb, value * scale));
            block_kb *= 2;
        }
        return made;
    };
    std::vector<CompanionRun> runs{run_of(Companion::latency, "a", points(1)),
                                   run_of(Companion::latency, "b", points(1.1)),
                                   run_of(Companion::latency, "c", points(1.2))};
    // One series of three repeats. Only the first run brings machine facts, and they are enough to
    // name the levels of the whole series.
    const CompanionComparison comparison = build_companion_comparison(
        runs, make_series(3, 3), {machine_of_two_levels(), std::nullopt, std::nullopt}, true);
    const std::vector<CompanionLevel>& levels = comparison.series[0].levels;
    ASSERT_EQ(levels.size(), 2u) << "memory is not reached: it starts at 4096 Kb";
    EXPECT_EQ(levels[0].span.name, "L1d");
    EXPECT_EQ(levels[0].blocks_kb, (std::vector<std::uint32_t>{1, 2, 4, 8, 16}));
    EXPECT_DOUBLE_EQ(levels[0].value, 1.1) << "the median of the runs' medians 1.1, 1.1, 1.32, 1.1, 1.1";
    EXPECT_EQ(levels[1].span.name, "L2");
    EXPECT_EQ(levels[1].blocks_kb, (std::vector<std::uint32_t>{128, 256, 512}));
    // Across the runs the medians at 128, 256 and 512 Kb are 4.4, 5.5 and 4.4, whose median is
    // 4.4.
    EXPECT_DOUBLE_EQ(levels[1].value, 4.4);
    // Each run's own median over L2's blocks (4, 5, 4 scaled): 4, 4.4 and
    // 4.8, a spread of 0.8 / 4.4.
    EXPECT_NEAR(*levels[1].spread_percent, 0.8 / 4.4 * 100, 1e-9);
}

} // namespace

namespace {

TEST(CompanionComparison, ADisturbedRunIsNamedAndItsVerdictsMarked)
{
    MachineFacts quiet;
    quiet.noise = "quiet";
    MachineFacts disturbed = quiet;
    disturbed.noise = "disturbed by other work";
    disturbed.other_work = "25.45 s in 50.50 s (50.4 %)";
    // With no spread, the first row is clearly slower, at 8 / 4 = 2.00, and the second is equal,
    // at 1.00, so one report shows a verdict that gets the mark and one that does not.
    std::vector<CompanionRun> runs{run_of(Companion::latency, "a.txt", {point("base", 1, 4), point("base", 2, 4)}),
                                   run_of(Companion::latency, "b.txt", {point("base", 1, 8), point("base", 2, 4)})};
    // Machine facts are matched to runs by position, so the disturbed one belongs to b.txt.
    const CompanionComparison marked = build_companion_comparison(runs, make_series(2, 1), {quiet, disturbed}, false);
    EXPECT_TRUE(marked.series[1].disturbed);
    EXPECT_EQ(marked.series[1].slower_rows, 1u) << "8 ns against 4 is slower, whatever disturbed it";
    const std::string text = companion_report_text(marked);
    EXPECT_NE(text.find("[2] b.txt\n    b.txt: disturbed by other work (25.45 s in 50.50 s (50.4 %))\n"),
              std::string::npos)
        << text;
    // The newline in the searched text pins the mark directly after the ratio, at the end of its
    // line.
    EXPECT_NE(text.find("2.00?\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1.00~\n"), std::string::npos) << "within the noise needs no mark";
    EXPECT_NE(text.find("? after a ratio: faster or slower, but a run of either side was disturbed"),
              std::string::npos);

    // The runs are the same and only the second machine's facts change, so any difference in the
    // text comes from the disturbance.
    const std::string calm
        = companion_report_text(build_companion_comparison(runs, make_series(2, 1), {quiet, quiet}, false));
    // The search covers the whole report, so the line explaining the mark must be gone as well as
    // the mark itself.
    EXPECT_EQ(calm.find('?'), std::string::npos) << calm;
    EXPECT_NE(calm.find("2.00\n"), std::string::npos) << calm;
}

} // namespace
