// The arithmetic of a latency run: block sizes, loads per round, the memory
// a run needs, and the figures of a result line.
#include <cmath>

#include <gtest/gtest.h>

#include "latency/chase.h"
#include "latency/measure.h"
#include "latency/options.h"

namespace {

TEST(LatencyMeasure, BlockSizesReachFourLastLevelCaches)
{
    const std::pair<std::optional<std::uint64_t>, std::uint32_t> cases[] = {
        {8192, 32}, {32768, 128}, {36864, 256}, // 36 Mb: 144 Mb rounded up
        {256, 1},   {1, 1},       {std::nullopt, 256}, {std::uint64_t{1} << 40, most_max_mb},
    };
    for (const auto& [cache_kb, max_mb] : cases) {
        EXPECT_EQ(default_max_mb(cache_kb), max_mb) << cache_kb.value_or(0);
    }
    EXPECT_EQ(block_sizes_kb(1), (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}));
    EXPECT_EQ(block_sizes_kb(3).back(), 2048U); // blocks double, up to the largest that fits
    EXPECT_EQ(block_sizes_kb(most_max_mb).back(), most_max_mb * 1024U);
}

TEST(LatencyMeasure, RoundsHoldWholeStepsForTheirTime)
{
    EXPECT_EQ(steps_holding(1), 1U);
    EXPECT_EQ(steps_holding(64), 1U);
    EXPECT_EQ(steps_holding(65), 2U);
    EXPECT_EQ(steps_holding(most_loads * 4), most_loads / chase_step_loads);
    // 6400 loads in 64 µs: 10 ns a load, so 20 ms is 2 million loads.
    EXPECT_EQ(steps_for(6400, 64'000, 20'000'000), 2'000'000U / 64);
    // A calibration too short to read counts as 1 ns in all; a slow one
    // still gives one step.
    EXPECT_EQ(steps_for(64, 0, 640), 640U);
    EXPECT_EQ(steps_for(64, 1'000'000'000, 10), 1U);
    EXPECT_EQ(steps_for(64, 1, std::uint64_t{1} << 62), most_loads / chase_step_loads);
    // One resolution is under 1 % of the shortest round.
    for (const std::uint64_t resolution : {1U, 10U, 4'000'000U}) {
        EXPECT_LT(static_cast<double>(resolution) / static_cast<double>(shortest_round_ns(resolution)) * 100,
                  most_clock_percent);
    }
}

TEST(LatencyMeasure, TheFiguresOfABlockFromItsRounds)
{
    const LatencyRow row = block_row(PageMode::page_ordered, 64, {4.0, 4.4, 3.6, 4.0, 4.2}, 1'000'000, 1, 2.5);
    EXPECT_EQ(row.mode, PageMode::page_ordered);
    EXPECT_EQ(row.block_kb, 64U);
    EXPECT_DOUBLE_EQ(row.ns_per_load, 4.0);
    EXPECT_DOUBLE_EQ(row.spread_percent, 20);
    EXPECT_DOUBLE_EQ(row.cycles_per_load, 10);
    EXPECT_DOUBLE_EQ(row.clock_percent, 1.0 / 4'000'000 * 100); // 1 ns of a 4 ms round
    EXPECT_FALSE(row.huge_percent);
}

TEST(LatencyMeasure, MemoryNeededCountsTheBlockAndItsOrder)
{
    // 64 Mb of 64-byte lines: 1 M lines, 4 Mb of order.
    EXPECT_EQ(megabytes_needed(65536, false, 2 << 20, 64), 68U);
    // Huge pages: one more huge page to align the block.
    EXPECT_EQ(megabytes_needed(65536, true, 2 << 20, 64), 70U);
    EXPECT_EQ(megabytes_needed(1024, true, 1 << 30, 64), 2049U);
    EXPECT_EQ(megabytes_needed(1024, true, 0, 128), 2U); // 1 Mb and 32 Kb of order, rounded up
    EXPECT_EQ(megabytes_needed(1, false, 0, 64), 1U);
}

} // namespace
