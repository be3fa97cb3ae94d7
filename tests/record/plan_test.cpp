// The timed runs read from vantrel's options, the result lines counted in
// output as it arrives, the estimate of the time left and the progress line.
#include <gtest/gtest.h>

#include "record/plan.h"
#include "record/terminal.h"

namespace {

using Words = std::vector<std::string>;

TEST(Plan, FollowsVantrelsFixedOrderAndItsMegabytes)
{
    // Letters in any order run FIXsweep, REALsweep, FIXflow, REALflow.
    const std::vector<TimedRun> plan = timed_runs({"-pfei", "-m", "1", "-g2"});
    ASSERT_EQ(plan.size(), 2 * 2 * 11 + 2 * 4U); // 1 .. 1024 Kb, writing then reading
    EXPECT_EQ(plan[0].what, "FIXsweep writing 1 Kb block");
    EXPECT_EQ(plan[10].what, "FIXsweep writing 1024 Kb block");
    EXPECT_EQ(plan[11].what, "FIXsweep reading 1 Kb block");
    EXPECT_EQ(plan[22].what, "REALsweep writing 1 Kb block");
    EXPECT_EQ(plan[0].megabytes_moved, 2048U);
    EXPECT_EQ(plan[44].what, "FIXflow Copy");
    EXPECT_EQ(plan[44].megabytes_moved, 4096U);
    EXPECT_EQ(plan[46].what, "FIXflow Add");
    EXPECT_EQ(plan[46].megabytes_moved, 6144U);
    EXPECT_EQ(plan[51].what, "REALflow Triad");

    EXPECT_EQ(timed_runs({"-i"}).size(), 2 * 15U); // the defaults: 16 Mb, 1 .. 16384 Kb
    EXPECT_TRUE(timed_runs({"-i", "-m", "0"}).empty());
    EXPECT_TRUE(timed_runs({"-i", "-h"}).empty());
    EXPECT_TRUE(timed_runs({"x", "-i"}).empty()); // reading stops at x
}

TEST(Plan, KnowsWhenNoBenchmarkRuns)
{
    EXPECT_TRUE(runs_a_benchmark({"-e", "-g", "1"}));
    EXPECT_TRUE(runs_a_benchmark({"-i", "-m", "0"})); // it runs, with no lines
    for (const Words& words : {Words{"-g", "1"}, Words{"-i", "-h"}, Words{"--", "-i"}, Words{"-x"}}) {
        EXPECT_FALSE(runs_a_benchmark(words)) << testing::PrintToString(words);
    }
}

TEST(ResultLines, CountsTimedLinesAsTheyCompleteInAnyChunks)
{
    const std::string output = "Vantrel (DOS) v1.21 - x\n\n1Gb per pass mode\n\n"
                               "INTEGER | WRITING      1 Kb block: 74547.20 Mb/s\n"
                               "INTEGER | WRITING      2 Kb block: Inf Mb/s\n"
                               "INTEGER   Copy:      NaN Mb/s\n"
                               "---\n"
                               "INTEGER   AVERAGE:   NaN Mb/s\n\n";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, output.size()}) {
        std::string pending;
        std::size_t results = 0;
        for (std::size_t at = 0; at < output.size(); at += chunk) {
            results += take_result_lines(pending, std::string_view(output).substr(at, chunk));
        }
        EXPECT_EQ(results, 3U) << chunk;
        EXPECT_EQ(pending, "");
    }
    // A sweep's label waits for its rate.
    std::string pending;
    EXPECT_EQ(take_result_lines(pending, "INTEGER | READING      4 Kb block: "), 0U);
    EXPECT_EQ(pending, "INTEGER | READING      4 Kb block: ");
    EXPECT_EQ(take_result_lines(pending, "35081.04 Mb/s\n"), 1U);
}

TEST(TimeLeft, FollowsThePaceOfTheWorkDone)
{
    EXPECT_EQ(seconds_left(0, 0, 100, 5), std::nullopt);
    // 10 s for 100 units of work: 300 more take 30 s, 4 of them spent since.
    EXPECT_DOUBLE_EQ(*seconds_left(100, 10, 300, 14), 26);
    EXPECT_DOUBLE_EQ(*seconds_left(100, 10, 10, 20), 0); // overdue: never below 0

    const std::vector<TimedRun> plan = timed_runs({"-i", "-m", "1", "-g", "0"});
    EXPECT_DOUBLE_EQ(work_of(plan, 0, plan.size()), 22); // -g 0 still counts one per line
    EXPECT_DOUBLE_EQ(work_of(timed_runs({"-e", "-g", "1"}), 1, 3), 2048 + 3072 + 2);
    EXPECT_FALSE(has_estimates(plan));

    // A calibrated plan counts its work in estimated seconds, so that its
    // time left is known before the first rates are in.
    std::vector<TimedRun> calibrated = timed_runs({"-e", "-g", "1"});
    for (std::size_t at = 0; at < calibrated.size(); ++at) {
        calibrated[at].estimated_seconds = 1.5 * static_cast<double>(at + 1);
    }
    EXPECT_TRUE(has_estimates(calibrated));
    EXPECT_DOUBLE_EQ(work_of(calibrated, 1, 3), 3 + 4.5);
    calibrated[2].estimated_seconds = 0;
    EXPECT_FALSE(has_estimates(calibrated));

    const std::pair<double, std::string> durations[] = {
        {0.4, "0 s"},  {45, "45 s"},         {59.6, "1 min"},           {185, "3 min 5 s"},
        {3600, "1 h"}, {7829, "2 h 10 min"}, {1e30, "277777 h 47 min"},
    };
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(duration_text(seconds), text) << seconds;
    }
}

TEST(ProgressLine, NamesTheRunTheTimedRunUnderWayAndTheTimeLeft)
{
    const std::vector<TimedRun> plan = timed_runs({"-e"});
    ProgressPoint point{2, 3, 1, std::nullopt, ""};
    EXPECT_EQ(progress_text(point, plan), "run 2 of 3: FIXflow Scale (2 of 4)");
    point.seconds_left = 130;
    EXPECT_EQ(progress_text(point, plan), "run 2 of 3: FIXflow Scale (2 of 4), about 2 min 10 s left");
    point.seconds_left = 0.5;
    point.results_done = 4; // all done, the run about to end
    EXPECT_EQ(progress_text(point, plan), "run 2 of 3, under 1 s left");
    point.where = "cpu 5 (3 of 8)";
    EXPECT_EQ(progress_text(point, plan), "cpu 5 (3 of 8), run 2 of 3, under 1 s left");

    // Redrawn in place, cut to the terminal's width less one column.
    EXPECT_EQ(status_bytes("run 1 of 2: FIXflow Copy", 12), "\rrun 1 of 2:\033[K");
    EXPECT_EQ(status_bytes("", 80), "\r\033[K");
}

} // namespace
