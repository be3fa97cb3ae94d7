// The block sizes counted for each cache level of a machine file, the -m
// that reaches a level or outgrows the last, and the GB/s beside Mb/s.
#include <gtest/gtest.h>

#include "report/model/levels.h"

namespace {

// "NAME LOWEST..HIGHEST" for each level, "NAME LOWEST.." for memory.
std::vector<std::string> spans_of(const char* machine_file)
{
    std::vector<std::string> texts;
    for (const LevelSpan& span : level_spans(read_machine_file(machine_file).machine)) {
        texts.push_back(span.name + " " + std::to_string(span.lowest_block_kb) + ".."
                        + (span.highest_block_kb ? std::to_string(*span.highest_block_kb) : ""));
    }
    return texts;
}

TEST(LevelSpans, CountTheBlocksClearlyInsideEachLevel)
{
    // Above twice the level below, at most half of its own; memory from four
    // times the last level.
    EXPECT_EQ(spans_of("l1d cache: 32 Kb\nl2 cache: 512 Kb\nl3 cache: 32768 Kb, shared by 15 cpus\n"),
              (std::vector<std::string>{"L1d 1..16", "L2 65..256", "L3 1025..16384", "memory 131072.."}));
    // The order of the file does not matter; the instruction cache is no level
    // of the sweeps, and a unified first level has no "d".
    EXPECT_EQ(spans_of("l2 cache: 1024 Kb\nl1i cache: 32 Kb\nl1d cache: 48 Kb\n"),
              (std::vector<std::string>{"L1d 1..24", "L2 97..512", "memory 4096.."}));
    EXPECT_EQ(spans_of("l1 cache: 64 Kb\n"), (std::vector<std::string>{"L1 1..32", "memory 256.."}));
    EXPECT_TRUE(spans_of("cpu: 3\n").empty()) << "no cache, no level to name";
}

TEST(LevelSpans, GiveTheSmallestSweptBlockAndTheMinusMThatReachesIt)
{
    const std::vector<LevelSpan> spans
        = level_spans(read_machine_file("l1d cache: 48 Kb\nl2 cache: 64 Kb\nl3 cache: 32768 Kb\n").machine);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(smallest_counted_block_kb(spans[0]), 1u);
    // Above 96 Kb and at most 32 Kb: no block size is clearly inside this L2.
    EXPECT_FALSE(smallest_counted_block_kb(spans[1]));
    EXPECT_EQ(smallest_counted_block_kb(spans[2]), 256u) << "above 128 KiB";
    EXPECT_EQ(smallest_counted_block_kb(spans[3]), 131072u);
    EXPECT_TRUE(counts_for(spans[3], 262144)) << "memory has no end";
    EXPECT_FALSE(counts_for(spans[2], 32768)) << "a block that fills a level";
    // vantrel's sweeps double up to m × 1024 Kb.
    EXPECT_EQ(megabytes_per_array_reaching(131072), 128u);
    EXPECT_EQ(megabytes_per_array_reaching(2048), 2u);
    EXPECT_EQ(megabytes_per_array_reaching(256), 1u);
    EXPECT_EQ(megabytes_per_array_reaching(3000), 3u);
}

TEST(GigabytesPerSecond, AreOfTenToTheNineBytes)
{
    EXPECT_DOUBLE_EQ(gigabytes_per_second(1000), 1.048576);
    EXPECT_DOUBLE_EQ(gigabytes_per_second(23479.43), 23479.43 * 1048576 / 1e9);
}

TEST(LastLevelCache, IsTheLargestOfTheHighestLevel)
{
    const auto last_level = [](const char* text) { return last_level_cache_kb(read_machine_file(text).machine); };
    EXPECT_EQ(last_level("l1d cache: 32 Kb\nl2 cache: 512 Kb\nl3 cache: 32768 Kb, shared by 15 cpus\n"), 32768u);
    EXPECT_EQ(last_level("l3 cache: 16384 Kb\nl3 cache: 32768 Kb\nl2 cache: 65536 Kb\n"), 32768u);
    EXPECT_EQ(last_level("l1d cache: 48 Kb\n"), 48u);
    EXPECT_FALSE(last_level("cpu: 3\n"));
}

TEST(KernelArrays, TheSmallestSizeBeyondTheCache)
{
    // Three arrays of m Mb are at least four times the cache: 3 × 43 × 1024 Kb
    // ≥ 4 × 32768 Kb, where 42 falls short.
    EXPECT_EQ(megabytes_per_array_beyond(32768), 43u);
    EXPECT_EQ(megabytes_per_array_beyond(3 * 1024), 4u);
    EXPECT_EQ(megabytes_per_array_beyond(512), 1u);
}

} // namespace
