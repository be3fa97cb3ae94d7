// The reference's blocks from the machine's caches, its words, and its two
// rates read from vantrel-bandwidth's output.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/bandwidth_lines.h"
#include "measure/blocks.h"
#include "record/reference.h"

namespace {

TEST(Reference, BlocksAreHalfTheL1dAndFourTimesTheLastLevelCache)
{
    struct Case {
        std::vector<Cache> caches;
        std::uint64_t l1d_kb;
        std::uint64_t memory_kb;
    };
    const Case cases[] = {
        {{{1, CacheType::data, 48, 1},
          {1, CacheType::instruction, 32, 1},
          {2, CacheType::unified, 2048, 1},
          {3, CacheType::unified, 32768, 15}},
         24,
         131072},
        // The last level is the highest, in whatever order the file has it.
        {{{3, CacheType::unified, 12288, 8}, {1, CacheType::data, 32, 1}, {2, CacheType::unified, 1024, 1}}, 16, 65536},
        // No l3: the l2 is the last level; 4 x 1280 Kb is no doubling.
        {{{1, CacheType::data, 64, 1}, {2, CacheType::unified, 1280, 1}}, 32, 8192},
        // Neither known: an assumed L1d, and the block main memory is assumed at.
        {{}, assumed_l1d_kb / 2, 4 * assumed_last_level_cache_kb},
        {{{1, CacheType::instruction, 64, 1}}, assumed_l1d_kb / 2, 4 * assumed_last_level_cache_kb},
    };
    for (const Case& c : cases) {
        const ReferenceBlocks blocks = reference_blocks(c.caches);
        EXPECT_EQ(blocks.l1d_kb, c.l1d_kb) << c.caches.size();
        EXPECT_EQ(blocks.memory_kb, c.memory_kb) << c.caches.size();
    }
    EXPECT_EQ(reference_words({24, 131072}),
              (std::vector<std::string>{"--read-at", "24,131072", "--rounds", std::to_string(reference_rounds)}));
}

std::string line_of(std::string operation, std::uint64_t block_kb, double mib_per_s)
{
    BandwidthLine line;
    line.operation = std::move(operation);
    line.block_kb = block_kb;
    line.width = "sse2";
    line.mebibytes_per_second = line.lowest_mebibytes_per_second = line.highest_mebibytes_per_second = mib_per_s;
    line.gigabytes_per_second = line.lowest_gigabytes_per_second = line.highest_gigabytes_per_second
        = mib_per_s * bytes_per_mebibyte / bytes_per_gigabyte;
    return bandwidth_line_text(line) + "\n";
}

TEST(Reference, ItsRatesAreTheReadLinesOfItsTwoBlocks)
{
    const ReferenceBlocks blocks{24, 131072};
    const std::string header = "# vantrel-bandwidth: one core, reads alone at the blocks listed\n";
    const std::optional<ReferenceReads> reads
        = reference_reads(header + line_of("read", 24, 91234.5) + line_of("read", 131072, 10234.5), blocks);
    ASSERT_TRUE(reads);
    EXPECT_NEAR(reads->l1d_mib_per_s, 91234.5, 0.05);
    EXPECT_NEAR(reads->memory_mib_per_s, 10234.5, 0.05);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string none[] = {
        header,
        line_of("read", 24, 91234.5), // no memory line
        line_of("read", 24, 91234.5) + line_of("read", 65536, 10234.5), // another block
        line_of("read", 24, 91234.5) + line_of("write", 131072, 10234.5), // another operation
        line_of("read", 24, nan) + line_of("read", 131072, 10234.5),
        line_of("read", 24, 91234.5) + line_of("read", 131072, 0),
    };
    for (const std::string& output : none) {
        EXPECT_FALSE(reference_reads(output, blocks)) << output;
    }
}

} // namespace
