// The kernels' average, and what their timed loops leave in memory on
// small arrays with guards around them.
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/guarded_block.h"
#include "format/rate_text.h"
#include "kernels/flow.h"
#include "timing/rate.h"

namespace {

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
    std::fill_n(arrays.a.data() + guard, elements, Element{5});
    Element* a = arrays.a.data() + guard;
    Element* b = arrays.b.data() + guard;
    Element* c = arrays.c.data() + guard;
    // The array each kernel has just written, when the caller keeps them.
    const auto keep = [&](const std::vector<Element>& written) {
        if (after_each != nullptr) after_each->push_back(written);
    };
    copy_passes(a, b, c, elements, repetitions);
    keep(arrays.c);
    scale_passes(a, b, c, elements, repetitions);
    keep(arrays.b);
    add_passes(a, b, c, elements, repetitions);
    keep(arrays.c);
    triad_passes(a, b, c, elements, repetitions);
    keep(arrays.a);
    return arrays;
}

template <typename Element>
void expect_inside(const std::vector<Element>& array, Element value, const char* what)
{
    for (std::uint32_t i = guard; i < array.size() - guard; ++i) {
        ASSERT_EQ(array[i], value) << what << " element " << i - guard;
    }
    EXPECT_TRUE(guards_untouched(array)) << what;
}

TEST(FlowLoops, IntegerKernelsLeaveTheirValues)
{
    std::vector<std::vector<std::uint32_t>> after;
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
    expect_inside(after[3], (5.0 + 5.0 * s) + s * (5.0 * s), "A after Triad");
    EXPECT_NEAR(after[3][guard], 70.055998, 1e-6);
}

TEST(FlowLoops, NoRepetitionTouchesNothing)
{
    const auto arrays = after_kernels<std::uint32_t>(32, 0);
    const auto untouched = guarded_block<std::uint32_t>(32);
    EXPECT_EQ(arrays.b, untouched);
    EXPECT_EQ(arrays.c, untouched);
    expect_inside(arrays.a, 5U, "A");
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
