// The blocks a run measures: 1 Kb doubling to the top, the top from
// --max-mb or four times the last-level cache, the non-temporal operations
// beyond the cache alone, and the memory the largest copy holds.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bandwidth/measure.h"
#include "bandwidth/plan.h"

namespace {

TEST(Plan, TopComesFromTheOptionOrFourTimesTheLastLevelCache)
{
    struct Case {
        std::uint32_t max_megabytes;
        std::optional<std::uint64_t> cache_kb;
        std::uint64_t top_kb;
    };
    const Case cases[] = {
        {0, 32768, 131072}, // 32 Mb: 128 Mb
        {0, 12288, 65536}, // 12 Mb: the doubling that holds 48 Mb
        {0, 1, 4},
        {0, std::nullopt, unknown_cache_top_kb},
        {0, 0, unknown_cache_top_kb},
        {3, 32768, 3072}, // the option wins
        {1, std::nullopt, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(top_block_kb(c.max_megabytes, c.cache_kb), c.top_kb) << c.max_megabytes;
    }
}

std::vector<std::uint64_t> sizes_of(const std::vector<PlannedBlock>& plan)
{
    std::vector<std::uint64_t> sizes;
    for (const PlannedBlock& block : plan) {
        sizes.push_back(block.block_kb);
    }
    return sizes;
}

TEST(Plan, BlocksDoubleFromOneKbAndEndAtTheTop)
{
    EXPECT_EQ(sizes_of(block_plan(8, 4096, true)), (std::vector<std::uint64_t>{1, 2, 4, 8}));
    EXPECT_EQ(sizes_of(block_plan(1, 4096, true)), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(sizes_of(block_plan(3072, 4096, true)),
              (std::vector<std::uint64_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 3072}));
}

TEST(Plan, TheBlocksListedAreReadAloneSmallestFirstAndOnce)
{
    const std::vector<PlannedBlock> plan = read_plan({131072, 24, 131072});
    EXPECT_EQ(sizes_of(plan), (std::vector<std::uint64_t>{24, 131072}));
    for (const PlannedBlock& block : plan) {
        EXPECT_EQ(block.operations, (std::vector<std::string_view>{"read"})) << block.block_kb;
    }
    EXPECT_EQ(plan_megabytes(plan), 256U);
}

TEST(Plan, NonTemporalOperationsComeBeyondTheLastLevelCacheWhereTheWidthHasThem)
{
    const std::vector<std::string_view> cached = {"read", "write", "copy"};
    const std::vector<std::string_view> memory = {"read", "write", "copy", "write-nontemporal", "copy-nontemporal"};
    const std::vector<PlannedBlock> plan = block_plan(64, 16, true);
    for (const PlannedBlock& block : plan) {
        EXPECT_EQ(block.operations, block.block_kb > 16 ? memory : cached) << block.block_kb;
    }
    for (const PlannedBlock& block : block_plan(64, 16, false)) {
        EXPECT_EQ(block.operations, cached) << block.block_kb;
    }
    // Without a known cache, from a quarter of the default top.
    for (const PlannedBlock& block : block_plan(unknown_cache_top_kb, std::nullopt, true)) {
        EXPECT_EQ(block.operations, block.block_kb >= unknown_cache_top_kb / 4 ? memory : cached) << block.block_kb;
    }
}

TEST(Plan, MemoryHeldIsTheLargestCopysTwoBlocksRoundedUp)
{
    EXPECT_EQ(plan_megabytes(block_plan(131072, 32768, true)), 256U);
    EXPECT_EQ(plan_megabytes(block_plan(1, 32768, true)), 1U);
    EXPECT_EQ(plan_megabytes(block_plan(3072, 32768, true)), 6U);
}

TEST(Rounds, MedianIntervalAndSpreadOfTheRounds)
{
    // 1e9 bytes a run in 1, 2 and 4 s: the median 0.5 GB/s, 1 ns either way
    // for its interval, spread (1 - 0.25) / 0.5.
    const RoundsSummary odd = summarise_rounds(1e9, {4'000'000'000, 1'000'000'000, 2'000'000'000}, 1);
    EXPECT_DOUBLE_EQ(odd.median_bytes_per_second, 0.5e9);
    EXPECT_DOUBLE_EQ(odd.lowest_bytes_per_second, 1e9 / 2.000000001);
    EXPECT_DOUBLE_EQ(odd.highest_bytes_per_second, 1e9 / 1.999999999);
    EXPECT_DOUBLE_EQ(odd.spread_percent, 150);
    // An even count: the mean of the middle two rates.
    const RoundsSummary even = summarise_rounds(1e9, {1'000'000'000, 2'000'000'000, 4'000'000'000, 500'000'000}, 1);
    EXPECT_DOUBLE_EQ(even.median_bytes_per_second, (1e9 + 0.5e9) / 2);
    EXPECT_DOUBLE_EQ(even.spread_percent, 100 * (2e9 - 0.25e9) / 0.75e9);
    // One round: no spread.
    const RoundsSummary one = summarise_rounds(2e9, {1'000'000'000}, 1000);
    EXPECT_DOUBLE_EQ(one.median_bytes_per_second, 2e9);
    EXPECT_DOUBLE_EQ(one.spread_percent, 0);
    EXPECT_LT(one.lowest_bytes_per_second, one.median_bytes_per_second);
    EXPECT_GT(one.highest_bytes_per_second, one.median_bytes_per_second);
}

} // namespace
