// The core clock's chain: every addition of every step is made, to the sum
// the one before it gave.
#include "measure/core_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreClock, TheChainMakesEveryAddition)
{
    EXPECT_EQ(add_steps(5, 3, 0), 5U);
    EXPECT_EQ(add_steps(5, 3, 1), 5U + 3U * additions_per_step);
    EXPECT_EQ(add_steps(0, 7, 1000), 7U * additions_per_step * 1000U);
}

} // namespace
