// Repetition counts of both benchmark families and the kernels' average.
#include <limits>

#include <gtest/gtest.h>

#include "format/rate_text.h"
#include "kernels/flow.h"
#include "sweep/sweep.h"
#include "timing/rate.h"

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
    const Extended triad = extended_from_u32(400);
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, triad)), "250.00");
    EXPECT_EQ(rate_text(flow_average(100, inf, 300, triad)), "Inf");
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, extended_from_double(inf))), "Inf");
    EXPECT_EQ(rate_text(flow_average(inf, 200, nan, triad)), "NaN");
    EXPECT_EQ(rate_text(flow_average(100, 200, 300, extended_from_double(nan))), "NaN");
}

TEST(FlowAverage, KeepsTheTriadRateUnrounded)
{
    // Triad 1 + 2^-51 + 2^-60: the sum 4 + 2^-51 + 2^-60 is exact, and its
    // quarter lies just above the midpoint 1 + 2^-53, so it rounds up.
    // Rounded to a double first, the Triad rate puts the average exactly on
    // that midpoint, which rounds to even, down.
    const Extended triad{ExtendedKind::number, (std::uint64_t{1} << 63) + (1U << 12) + (1U << 3), -63};
    const double average = flow_average(1.0, 1.0, 1.0, triad);
    const double rounded_first = flow_average(1.0, 1.0, 1.0, extended_from_double(extended_to_double(triad)));
    EXPECT_EQ(average, 1.0 + 0x1p-52);
    EXPECT_EQ(rounded_first, 1.0);
}

} // namespace
