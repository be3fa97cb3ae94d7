// The text of a rate: every integer digit, two decimals, and Inf and NaN
// written without sign as vantrel writes them.
#include <limits>

#include <gtest/gtest.h>

#include "format/rate_text.h"

namespace {

TEST(RateText, WritesInfinitiesAndNotANumberWithoutSignOrDecimals)
{
    EXPECT_EQ(rate_text(std::numeric_limits<double>::infinity()), "Inf");
    EXPECT_EQ(rate_text(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(rate_text(-std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(rate_text(0.0), "0.00");
    EXPECT_EQ(rate_text(0.005), "0.01");
    EXPECT_EQ(rate_text(1e20), "100000000000000000000.00");
    EXPECT_EQ(rate_text(std::numeric_limits<double>::max()).size(), 312U); // 309 digits, no truncation
}

} // namespace
