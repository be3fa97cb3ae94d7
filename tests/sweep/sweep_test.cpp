// What the sweeps' timed loops leave in memory on small blocks with guards
// around them.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/guarded_block.h"
#include "sweep/sweep.h"

namespace {

// The loops run on small blocks set between guard elements, and memory is then compared bit by
// bit. Writing must zero the block and spare the guards, reading must change nothing, and zero
// repetitions must leave the initial fill. Bytes are compared because -0.0 equals 0.0 by value
// though its sign bit is set.
template <typename Element>
bool all_bits_zero(const Element* first, std::uint32_t count)
{
    std::vector<Element> zeros(count);
    std::memset(zeros.data(), 0, count * sizeof(Element));
    return std::memcmp(first, zeros.data(), count * sizeof(Element)) == 0;
}

TEST(SweepLoops, WriteZerosToExactlyTheBlockAndReadWithoutWriting)
{
    // 2 Kb: 512 integers or 256 doubles, several steps and two repetitions.
    auto integers = guarded_block<std::uint32_t>(512);
    write_passes(integers.data() + guard, 512, 2);
    EXPECT_TRUE(all_bits_zero(integers.data() + guard, 512));
    EXPECT_TRUE(guards_untouched(integers));

    auto doubles = guarded_block<double>(256);
    write_passes(doubles.data() + guard, 256, 2);
    EXPECT_TRUE(all_bits_zero(doubles.data() + guard, 256)); // +0.0, all 64 bits zero
    EXPECT_TRUE(guards_untouched(doubles));

    // Copied after the writes, guards included, so the comparison below also catches a read pass
    // that stores outside the block.
    const auto integers_written = integers;
    read_passes(integers.data() + guard, 512, 3);
    EXPECT_EQ(integers, integers_written);
    const auto doubles_written = doubles;
    read_passes(doubles.data() + guard, 256, 3);
    EXPECT_EQ(std::memcmp(doubles.data(), doubles_written.data(), doubles.size() * sizeof(double)), 0);
}

TEST(SweepLoops, NoRepetitionTouchesNothing)
{
    auto integers = guarded_block<std::uint32_t>(256);
    write_passes(integers.data() + guard, 256, 0);
    auto doubles = guarded_block<double>(128);
    write_passes(doubles.data() + guard, 128, 0);
    // The block is expected to start filled with 0xA5 bytes. One pattern serves both types, as 256
    // four-byte integers and 128 doubles each take 1024 bytes.
    std::vector<unsigned char> pattern(256 * sizeof(std::uint32_t), 0xA5);
    EXPECT_EQ(std::memcmp(integers.data() + guard, pattern.data(), pattern.size()), 0);
    EXPECT_EQ(std::memcmp(doubles.data() + guard, pattern.data(), pattern.size()), 0);
}

} // namespace
