// Series of runs and their statistics per row: finite rates only, the
// median of an even count, the spread.
#include <gtest/gtest.h>

#include <cmath>

#include "report/model/series.h"

namespace {

// Six runs of FIXflow as two machines of three repeats each.
std::vector<SavedRun> repeated_runs()
{
    const double nan = NAN;
    const double inf = INFINITY;
    const double missing = -1;
    // Columns follow the order of tests below. NaN and Inf are stored as rates that are present
    // but not finite; only -1 leaves the key out of the run.
    const double rates[6][3] = {
        // copy, add, triad
        {100, 100, inf}, {110, nan, inf}, {90, missing, nan}, {200, 300, 50}, {190, 320, 70}, {230, 310, 60},
    };
    std::vector<SavedRun> runs;
    for (int run = 0; run < 6; ++run) {
        SavedRun made;
        made.name = "run-" + std::to_string(run + 1);
        const Operation tests[3] = {Operation::copy, Operation::add, Operation::triad};
        for (int test = 0; test < 3; ++test) {
            // NaN compares unequal to everything, -1 included, so it passes this check and is
            // stored.
            if (rates[run][test] != missing) {
                made.rates_mb_per_s[{Benchmark::fix_flow, tests[test], 0}] = rates[run][test];
            }
        }
        runs.push_back(made);
    }
    return runs;
}

TEST(Summarize, TakesTheStatisticsOfFiniteRatesOnly)
{
    const std::vector<SavedRun> runs = repeated_runs();
    // Indexes into runs: the three repeats of the first machine.
    const Series first{{0, 1, 2}};
    const Summary copy = summarize(runs, first, {Benchmark::fix_flow, Operation::copy, 0});
    EXPECT_EQ(copy.present_count, 3u);
    EXPECT_EQ(copy.finite_count, 3u);
    EXPECT_EQ(copy.median_mb_per_s, 100);
    EXPECT_EQ(copy.minimum_mb_per_s, 90);
    EXPECT_EQ(copy.maximum_mb_per_s, 110);
    // (110 - 90) / 100, the range over the median, is 20%.
    EXPECT_DOUBLE_EQ(*spread_percent(copy), 20);

    // The rates are 100, NaN and none at all: two present, one finite, and that one is the median.
    const Summary add = summarize(runs, first, {Benchmark::fix_flow, Operation::add, 0});
    EXPECT_EQ(add.present_count, 2u);
    EXPECT_EQ(add.finite_count, 1u);
    EXPECT_EQ(add.median_mb_per_s, 100);

    const Summary triad = summarize(runs, first, {Benchmark::fix_flow, Operation::triad, 0});
    EXPECT_EQ(triad.finite_count, 0u);
    EXPECT_TRUE(std::isinf(triad.median_mb_per_s)) << "the first rate present stands";
    EXPECT_FALSE(spread_percent(triad));

    // Sorted, the values are 1, 2, 3, 10; an even count takes the mean of the middle two, (2 + 3)
    // / 2.
    EXPECT_EQ(median_of({10, 1, 3, 2}), 2.5);
    EXPECT_EQ(median_of({7}), 7);
}

} // namespace
