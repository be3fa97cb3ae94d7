// The rate of a timed run and its text, from given clock readings.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "format/rate_text.h"
#include "timing/rate.h"

namespace {

struct RateCase {
    std::uint32_t megabytes_moved;
    std::uint32_t start;
    std::uint32_t end;
    const char* text;
};

TEST(Rate, FollowsTheRuleAndPrintsItsText)
{
    const RateCase cases[] = {
        {4096, 0, 0, "Inf"}, // no clock step: infinity
        {0, 7, 7, "NaN"}, // 0 megabytes over 0 units
        {4096, 0, 5, "74547.20"}, // one DOS-sized step
        {4096, 100, 110, "37273.60"},
        {0, 0, 5, "0.00"},
        {4096, 0xFFFFFFFE, 3, "74547.20"}, // the count wrapped during the run
        {4096, 10, 5, "0.00"}, // end below start: nearly 2^32 units
        {12288, 0, 91, "12288.00"},
        {1, 0, 3, "30.33"},
        {4294967295U, 0, 1, "390842023845.00"}, // megabytes are never negative
    };
    for (const RateCase& c : cases) {
        const Extended rate = compute_rate(c.megabytes_moved, c.start, c.end);
        EXPECT_EQ(rate_text(extended_to_double(rate)), c.text)
            << c.megabytes_moved << " Mb from " << c.start << " to " << c.end;
    }
}

TEST(Rate, DividesSecondsInExtendedPrecision)
{
    // Each quotient rounded to its 64-bit significand, units to seconds
    // first: 4294967295 ÷ (3 ÷ 91) is one step above the exact quotient,
    // 130280674615, that megabytes × 91 ÷ units would give.
    const struct {
        std::uint32_t megabytes_moved, elapsed_units;
        std::uint64_t significand;
        std::int32_t exponent;
    } cases[] = {
        {4294967295U, 3, 0xF2AAAAA9B8000001, -27}, {1000, 3, 0xECFAAAAAAAAAAAAB, -49}, // rounded up
        {4096, 5, 0x919999999999999A, -47}, // 74547.2, rounded up
        {4096, 91, 0x8000000000000000, -51},       {1, 7, 0xD000000000000000, -60},
    };
    for (const auto& c : cases) {
        const Extended rate = compute_rate(c.megabytes_moved, 0, c.elapsed_units);
        EXPECT_EQ(rate.kind, ExtendedKind::number);
        EXPECT_EQ(rate.significand, c.significand) << c.megabytes_moved << " Mb over " << c.elapsed_units << " units";
        EXPECT_EQ(rate.exponent, c.exponent) << c.megabytes_moved << " Mb over " << c.elapsed_units << " units";
    }
}

} // namespace
