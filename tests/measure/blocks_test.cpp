// The blocks both single-core programs measure: the one that reaches main
// memory, and the doublings of 1 Kb up to a largest block.
#include "measure/blocks.h"

#include <gtest/gtest.h>

namespace {

TEST(Blocks, MemoryIsFourLastLevelCachesRoundedUpToADoubling)
{
    const std::pair<std::optional<std::uint64_t>, std::uint64_t> cases[] = {
        {8192, 32768},
        {36864, 262144}, // 36 Mb: 144 Mb rounded up
        {1, 4},
        {std::nullopt, 4 * assumed_last_level_cache_kb},
        {0, 4 * assumed_last_level_cache_kb}, // a cache of no size is no cache the system describes
    };
    for (const auto& [cache_kb, block_kb] : cases) {
        EXPECT_EQ(memory_block_kb(cache_kb), block_kb) << cache_kb.value_or(0);
    }
}

TEST(Blocks, DoublingsOfOneKbUpToTheLargest)
{
    EXPECT_EQ(doubling_blocks_kb(16), (std::vector<std::uint64_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(doubling_blocks_kb(3072).back(), 2048U); // the largest doubling within it
    EXPECT_EQ(doubling_blocks_kb(1), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(doubling_blocks_kb(0).empty());
    EXPECT_EQ(doubling_blocks_kb(std::uint64_t{1} << 40).back(), std::uint64_t{1} << 40);
}

} // namespace
