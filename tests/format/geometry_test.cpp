// The benchmarks' geometry: block sizes, repetitions, elements, and the
// array sizes that outgrow a cache, at their ends and past 32 bits.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "format/geometry.h"
#include "format/ranges.h"

namespace {

TEST(SweepGeometry, BlockSizesDoubleUpToTheWorkingBlock)
{
    EXPECT_TRUE(sweep_block_sizes_kb(0).empty());
    EXPECT_EQ(sweep_block_sizes_kb(1), (std::vector<std::uint64_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}));
    const std::vector<std::uint64_t> sizes = sweep_block_sizes_kb(3);
    EXPECT_EQ(sizes.size(), 12u); // 1 .. 2048 Kb: 4096 Kb is past 3 Mb
    EXPECT_EQ(sizes.back(), 2048u);
    EXPECT_EQ(sweep_block_sizes_kb(highest_sweep_megabytes).back(), 2097152u);
    // A size vantrel refuses still gets its plan's block sizes, past 32 bits.
    EXPECT_EQ(sweep_block_sizes_kb(std::uint64_t{1} << 31).back(), std::uint64_t{1} << 41);
}

TEST(SweepGeometry, RepetitionsMoveTheGigabytesPerPassThroughEachBlock)
{
    const struct {
        std::uint32_t gigabytes_per_pass, block_kb, repetitions;
    } cases[] = {
        {4, 1, 4194304}, {4, 16384, 256}, {0, 1, 0}, {1, 2097152, 0}, {3, 2097152, 1}, {4095, 1, 4293918720U},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "g " << c.gigabytes_per_pass << ", " << c.block_kb << " Kb");
        EXPECT_EQ(sweep_repetitions(c.gigabytes_per_pass, c.block_kb), c.repetitions);
        EXPECT_EQ(sweep_repeats_block(c.gigabytes_per_pass, c.block_kb), c.repetitions != 0);
    }
    // A saved run may give any g: no repetition is known for none or less.
    EXPECT_FALSE(sweep_repeats_block(-1, 1));
    EXPECT_TRUE(sweep_repeats_block(std::int64_t{1} << 40, std::uint64_t{1} << 60));
    EXPECT_FALSE(sweep_repeats_block(8, (std::uint64_t{8} << 20) + 1));
}

TEST(FlowGeometry, RepetitionsPutTheGigabytesThroughEachArray)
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

TEST(Geometry, ElementsOfBlocksAndArrays)
{
    EXPECT_EQ(block_elements(1, sizeof(std::uint32_t)), 256u);
    EXPECT_EQ(block_elements(1, sizeof(double)), 128u);
    EXPECT_EQ(block_elements(2097152, sizeof(double)), 268435456u);
    EXPECT_EQ(array_elements(16, sizeof(std::uint32_t)), 4194304u);
    EXPECT_EQ(array_elements(1, sizeof(double)), 131072u);
    EXPECT_EQ(array_elements(0, sizeof(double)), 0u);
}

TEST(Geometry, ArraysThatOutgrowTheLastLevelCache)
{
    const struct {
        std::uint64_t cache_kb, megabytes_outgrowing;
    } cases[] = {
        // 3 arrays × m × 1024 Kb ≥ 4 × cache.
        {0, 0}, {768, 1}, {769, 2}, {8192, 11}, {32768, 43}, {std::uint64_t{1} << 20, 1366},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cache_kb << " Kb");
        EXPECT_EQ(flow_megabytes_outgrowing(c.cache_kb), c.megabytes_outgrowing);
        EXPECT_TRUE(flow_arrays_outgrow(c.megabytes_outgrowing, c.cache_kb));
        if (c.megabytes_outgrowing > 0) {
            EXPECT_FALSE(flow_arrays_outgrow(c.megabytes_outgrowing - 1, c.cache_kb));
        }
    }
    // The megabytes that hold a block: whole ones, one at least.
    EXPECT_EQ(megabytes_holding(1), 1u);
    EXPECT_EQ(megabytes_holding(1024), 1u);
    EXPECT_EQ(megabytes_holding(1025), 2u);
    EXPECT_EQ(megabytes_holding(std::uint64_t{1} << 40), std::uint64_t{1} << 30);
}

} // namespace
