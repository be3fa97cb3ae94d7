// The rounds' arithmetic both single-core programs share: the median, the
// spread, and the size of a round from a calibration.
#include "measure/rounds.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounds, MedianAndSpread)
{
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(median({5}), 5);
    EXPECT_EQ(median({}), 0);
    EXPECT_DOUBLE_EQ(spread_percent({9, 10, 11}, 10), 20);
    EXPECT_EQ(spread_percent({4}, 4), 0);
    EXPECT_EQ(spread_percent({}, 4), 0);
    EXPECT_EQ(spread_percent({0, 0}, 0), 0);
}

TEST(Rounds, CountLastingScalesTheCalibrationToTheTarget)
{
    struct Case {
        std::uint64_t count, elapsed_ns, target_ns, most, lasting;
    };
    const Case cases[] = {
        {1000, 2000, 10'000, 1'000'000, 5000}, // 2 ns each: 5000 in 10 us
        {1000, 2000, 10'000, 3000, 3000}, // no more than `most`
        {1000, 0, 10, 1'000'000, 10'000}, // an unreadable calibration: 1000 a nanosecond
        {1, 1, 0, 1'000'000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_lasting(c.count, c.elapsed_ns, c.target_ns, c.most), c.lasting)
            << c.count << " " << c.elapsed_ns;
    }
}

} // namespace
