// Repetition counts of both benchmark families and the kernels' average.
#include <limits>

#include <gtest/gtest.h>

#include "timing/rate.h"
#include "kernels/flow.h"
#include "sweep/sweep.h"

namespace {

TEST(SweepRepetitions, MoveTheGigabytesPerPassThroughEachBlock)
{
    const struct {
        std::uint32_t gigabytes_per_pass, block_kb, repetitions;
    } cases[] = {
        {4, 1, 4194304}, {4, 16384, 256}, {0, 1, 0}, {1, 2097152, 0}, {3, 2097152, 1}, {4095, 1, 4293918720U},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sweep_repetitions(c.gigabytes_per_pass, c.block_kb), c.repetitions)
            << "g " << c.gigabytes_per_pass << ", " << c.block_kb << " Kb";
    }
}

TEST(FlowRepetitions, DivideTheGigabytesPerPassByTheArraySize)
{
    const struct {
        std::uint32_t gigabytes_per_pass, megabytes_per_array, repetitions;
    } cases[] = {
        {4, 16, 256}, {4, 48, 85}, {4, 3, 1365}, {1, 2048, 0}, {0, 1, 0}, {1398101, 1, 1431655424U},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flow_repetitions(c.gigabytes_per_pass, c.megabytes_per_array), c.repetitions)
            << "g " << c.gigabytes_per_pass << ", m " << c.megabytes_per_array;
    }
}

TEST(FlowAverage, AddsInOrderAndLetsNotANumberWin)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, 400)), "250.00");
    EXPECT_EQ(rate_text(flow_average(100, inf, 300, 400)), "Inf");
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, inf)), "Inf");
    EXPECT_EQ(rate_text(flow_average(inf, 200, nan, 400)), "NaN");
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, nan)), "NaN");
}

TEST(FlowAverage, KeepsTheTriadRateUnrounded)
{
    // Rounded to a double first, this Triad rate puts the average exactly
    // halfway between two doubles (rounded to even, down); unrounded, above.
    const long double triad = 1.0L + 0x1p-51L + 0x1p-60L;
    const double average = flow_average(1.0, 1.0, 1.0, triad);
    const double rounded_first = flow_average(1.0, 1.0, 1.0, static_cast<double>(triad));
    EXPECT_EQ(average, static_cast<double>((2.0L + 1.0L + triad) * 0.25L));
    EXPECT_NE(average, rounded_first);
}

} // namespace
