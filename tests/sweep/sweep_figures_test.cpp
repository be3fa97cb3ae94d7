// Every printed figure of the sweeps against its definition, under a clock
// of the test's own; this file links no real clock and never reads real time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/figures.h"
#include "sweep/sweep.h"

namespace {

// Each of a sweep's 22 timed runs (1 to 1024 Kb, writing then reading)
// lasts a different divisor of 91 × 1024 units, and every line is rated from
// g × 1024 megabytes.
void expect_sweep_lines(void (*sweep)(std::int32_t, std::int32_t), const char* writing_label, const char* reading_label)
{
    const std::vector<std::uint32_t> elapsed_units
        = {1, 2, 4, 7, 8, 13, 14, 16, 26, 28, 32, 52, 56, 64, 91, 104, 112, 128, 182, 208, 224, 256};
    const double megabytes = gigabytes_per_pass * 1024.0;
    std::vector<std::string> expected;
    std::uint32_t run = 0;
    for (const char* label : {writing_label, reading_label}) {
        for (std::uint32_t block_kb = 1; block_kb <= 1024; block_kb <<= 1) {
            char text[64];
            std::snprintf(text, sizeof text, label, block_kb);
            expected.push_back(text + two_decimals(rate_of(megabytes, elapsed_units[run++])) + " Mb/s");
        }
    }
    start_fake_clock(elapsed_units);
    EXPECT_EQ(printed_lines([&] { sweep(megabytes_per_array, gigabytes_per_pass); }), expected);
    EXPECT_EQ(fake_clock.readings, 2 * expected.size()) << "two readings per line";
}

TEST(PrintedFigures, EveryIntegerSweepLineIsRatedFromTheGigabytesPerPass)
{
    expect_sweep_lines(fix_sweep, "INTEGER | WRITING %6u Kb block: ", "INTEGER | READING %6u Kb block: ");
}

TEST(PrintedFigures, EveryFloatingPointSweepLineIsRatedFromTheGigabytesPerPass)
{
    expect_sweep_lines(real_sweep, "FL-POINT | WRITING %6u Kb block: ", "FL-POINT | READING %6u Kb block: ");
}

} // namespace
