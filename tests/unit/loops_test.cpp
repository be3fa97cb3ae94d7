// What the timed loops leave in memory, on small blocks with guard elements
// around them: every element they must reach, and nothing beyond.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/flow.h"
#include "sweep/sweep.h"

namespace {

// Runs the sweep and kernel loops directly on small vectors and compares what they leave in memory
// with the expected values. Each block has a guard on both sides; the loops get a pointer just
// past the first one, and guards_untouched then tells whether a write landed next to the block.
// The kernels go through after_kernels in the order Copy, Scale, Add, Triad, because later ones
// read what earlier ones wrote. The guard is counted in elements, so it spans 256 bytes for
// integers and 512 for doubles.
constexpr std::uint32_t guard = 64;

// A block of `elements` elements between two guards, every byte 0xA5.
template <typename Element>
std::vector<Element> guarded_block(std::uint32_t elements)
{
    std::vector<Element> block(elements + 2 * guard);
    // The fill covers block and guards alike, so an element that a loop skips keeps a pattern that
    // is neither zero nor a kernel result.
    std::memset(block.data(), 0xA5, block.size() * sizeof(Element));
    return block;
}

template <typename Element>
bool guards_untouched(const std::vector<Element>& block)
{
    std::vector<unsigned char> pattern(guard * sizeof(Element), 0xA5);
    return std::memcmp(block.data(), pattern.data(), pattern.size()) == 0
        && std::memcmp(block.data() + block.size() - guard, pattern.data(), pattern.size()) == 0;
}

// Compares bytes, not values: -0.0 equals 0.0 under ==, yet its sign bit is set, and only a byte
// comparison tells them apart.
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

    // The copy includes the guards, so the comparison after reading covers them as well as the
    // block.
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
    // One pattern serves both blocks, since 256 integers of 4 bytes and 128 doubles of 8 bytes are
    // both 1024 bytes.
    std::vector<unsigned char> pattern(256 * sizeof(std::uint32_t), 0xA5);
    EXPECT_EQ(std::memcmp(integers.data() + guard, pattern.data(), pattern.size()), 0);
    EXPECT_EQ(std::memcmp(doubles.data() + guard, pattern.data(), pattern.size()), 0);
}

template <typename Element>
struct Kernels {
    std::vector<Element> a, b, c;
};

// Runs the four kernels in order over arrays of `elements` elements, A
// filled with 5 and B and C left as garbage, as the benchmark does.
template <typename Element>
Kernels<Element> after_kernels(std::uint32_t elements, std::uint32_t repetitions,
                               std::vector<std::vector<Element>>* after_each = nullptr)
{
    Kernels<Element> arrays{guarded_block<Element>(elements), guarded_block<Element>(elements),
                            guarded_block<Element>(elements)};
    // Only the elements between the guards are filled; reaching further would make
    // guards_untouched fail for A.
    std::fill_n(arrays.a.data() + guard, elements, Element{5});
    Element* a = arrays.a.data() + guard;
    Element* b = arrays.b.data() + guard;
    Element* c = arrays.c.data() + guard;
    copy_passes(a, b, c, elements, repetitions);
    // push_back stores a copy, which is needed because Add overwrites C and Triad overwrites A:
    // the first snapshot still shows 5 after C has become 20.
    if (after_each != nullptr) after_each->push_back(arrays.c);
    scale_passes(a, b, c, elements, repetitions);
    if (after_each != nullptr) after_each->push_back(arrays.b);
    add_passes(a, b, c, elements, repetitions);
    if (after_each != nullptr) after_each->push_back(arrays.c);
    triad_passes(a, b, c, elements, repetitions);
    if (after_each != nullptr) after_each->push_back(arrays.a);
    return arrays;
}

template <typename Element>
void expect_inside(const std::vector<Element>& array, Element value, const char* what)
{
    for (std::uint32_t i = guard; i < array.size() - guard; ++i) {
        // ASSERT_EQ leaves this function at the first wrong element, so one bad loop gives one
        // message instead of a flood; the calling test goes on to its next array.
        ASSERT_EQ(array[i], value) << what << " element " << i - guard;
    }
    EXPECT_TRUE(guards_untouched(array)) << what;
}

TEST(FlowLoops, IntegerKernelsLeaveTheirValues)
{
    std::vector<std::vector<std::uint32_t>> after;
    // Copy gives 5, Scale 3 × 5 = 15, Add 5 + 15 = 20 and Triad 20 + 3 × 15 = 65. Two repetitions
    // end with the same values as one, since no kernel reads the array it writes.
    after_kernels<std::uint32_t>(96, 2, &after);
    expect_inside(after[0], 5U, "C after Copy");
    expect_inside(after[1], 15U, "B after Scale");
    expect_inside(after[2], 20U, "C after Add");
    expect_inside(after[3], 65U, "A after Triad");
}

TEST(FlowLoops, DoubleKernelsLeaveTheirValues)
{
    // Triad is C + s × B, not B + s × C; s is 3.141593, not pi.
    const double s = 3.141593;
    std::vector<std::vector<double>> after;
    after_kernels<double>(96, 1, &after);
    expect_inside(after[0], 5.0, "C after Copy");
    expect_inside(after[1], 5.0 * s, "B after Scale");
    expect_inside(after[2], 5.0 + 5.0 * s, "C after Add");
    // With B and C swapped the result would be about 80.76 instead of 70.06, so this value tells
    // the two forms apart.
    expect_inside(after[3], (5.0 + 5.0 * s) + s * (5.0 * s), "A after Triad");
    // Index guard is the first element of the array proper; index 0 would still hold the fill
    // pattern.
    EXPECT_NEAR(after[3][guard], 70.055998, 1e-6);
}

TEST(FlowLoops, NoRepetitionTouchesNothing)
{
    const auto arrays = after_kernels<std::uint32_t>(32, 0);
    const auto untouched = guarded_block<std::uint32_t>(32);
    EXPECT_EQ(arrays.b, untouched);
    EXPECT_EQ(arrays.c, untouched);
    // A holds 5 even with no repetition, because after_kernels fills it before the first kernel is
    // called.
    expect_inside(arrays.a, 5U, "A");
}

} // namespace
