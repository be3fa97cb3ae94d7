// Every printed figure of the kernels against its definition, and the arrays
// they leave, under a clock of the test's own; this file links no real clock
// and never reads real time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/figures.h"
#include "kernels/flow.h"

namespace {

std::string kernel_line(const char* label, const char* kernel, const std::string& rate)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s%-11s%s Mb/s", label, kernel, rate.c_str());
    return text;
}

// Copy and Scale are rated from two arrays of the gigabytes per pass, Add
// and Triad from three, the average from those four rates; each run lasts a
// different divisor of 91 × 1024 units.
void expect_kernel_lines(void (*flow)(std::int32_t, std::int32_t), const char* label)
{
    const double two_arrays = gigabytes_per_pass * 2048.0;
    const double three_arrays = gigabytes_per_pass * 3072.0;
    const double copy = rate_of(two_arrays, 7);
    const double scale = rate_of(two_arrays, 13);
    const double add = rate_of(three_arrays, 26);
    const double triad = rate_of(three_arrays, 91);
    const std::vector<std::string> expected = {
        kernel_line(label, "Copy:", two_decimals(copy)),
        kernel_line(label, "Scale:", two_decimals(scale)),
        kernel_line(label, "Add:", two_decimals(add)),
        kernel_line(label, "Triad:", two_decimals(triad)),
        "---",
        kernel_line(label, "AVERAGE:", two_decimals((copy + scale + add + triad) * 0.25)),
        "",
    };
    start_fake_clock({7, 13, 26, 91});
    EXPECT_EQ(printed_lines([&] { flow(megabytes_per_array, gigabytes_per_pass); }), expected);
    EXPECT_EQ(fake_clock.readings, 8U) << "two readings per kernel";
}

TEST(PrintedFigures, EveryIntegerKernelLineIsRatedFromTheArraysItTouches)
{
    expect_kernel_lines(fix_flow, "INTEGER   ");
}

TEST(PrintedFigures, EveryFloatingPointKernelLineIsRatedFromTheArraysItTouches)
{
    expect_kernel_lines(real_flow, "FL-POINT  ");
}

// Three arrays of one megabyte between guards, every byte 0xA5.
constexpr std::uint32_t guard_bytes = 4096;
constexpr std::uint32_t array_bytes = 1048576;

struct GuardedArrays {
    std::vector<unsigned char> a, b, c;
};

GuardedArrays guarded_arrays()
{
    const std::vector<unsigned char> pattern(guard_bytes + array_bytes + guard_bytes, 0xA5);
    return {pattern, pattern, pattern};
}

template <typename Element>
Element* inside(std::vector<unsigned char>& bytes)
{
    return reinterpret_cast<Element*>(bytes.data() + guard_bytes);
}

// Every byte of `bytes` outside the array (or, with `whole`, inside too)
// still holds the guard pattern.
bool untouched(const std::vector<unsigned char>& bytes, bool whole)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool in_array = i >= guard_bytes && i < guard_bytes + array_bytes;
        if ((whole || !in_array) && bytes[i] != 0xA5) {
            return false;
        }
    }
    return true;
}

template <typename Element>
bool holds_only(std::vector<unsigned char>& bytes, Element value)
{
    const Element* const first = inside<Element>(bytes);
    const std::uint32_t count = array_bytes / sizeof(Element);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::memcmp(&first[i], &value, sizeof value) != 0) {
            return false;
        }
    }
    return untouched(bytes, false);
}

// Runs a benchmark over the test's own arrays and looks at them as its first
// timed run begins: A filled with 5, B and C as they came.
template <typename Element, typename Flow>
void run_and_watch_the_start(GuardedArrays& arrays, Flow flow)
{
    bool a_filled_at_start = false;
    bool b_and_c_untouched_at_start = false;
    start_fake_clock({91});
    fake_clock.on_reading = [&](std::uint32_t reading) {
        if (reading == 0) {
            a_filled_at_start = holds_only(arrays.a, Element{5});
            b_and_c_untouched_at_start = untouched(arrays.b, true) && untouched(arrays.c, true);
        }
    };
    const auto lines = printed_lines([&] {
        flow(inside<Element>(arrays.a), inside<Element>(arrays.b), inside<Element>(arrays.c), megabytes_per_array,
             gigabytes_per_pass);
    });
    fake_clock.on_reading = nullptr;
    EXPECT_EQ(lines.size(), 7U);
    EXPECT_TRUE(a_filled_at_start) << "A is filled with 5 before timing";
    EXPECT_TRUE(b_and_c_untouched_at_start) << "B and C are not touched before the first timed run";
}

TEST(FlowArrays, IntegerKernelsStartFromAAloneAndLeaveTheirValues)
{
    GuardedArrays arrays = guarded_arrays();
    run_and_watch_the_start<std::uint32_t>(arrays, fix_flow_on_arrays);
    EXPECT_TRUE(holds_only(arrays.a, std::uint32_t{65}));
    EXPECT_TRUE(holds_only(arrays.b, std::uint32_t{15}));
    EXPECT_TRUE(holds_only(arrays.c, std::uint32_t{20}));
}

TEST(FlowArrays, DoubleKernelsStartFromAAloneAndLeaveTheirProducts)
{
    // s is 3.141593, not pi; B = s × 5, C = 5 + B, A = C + s × B, each
    // rounded to a double (one statement each, so nothing is fused).
    const double s = 3.141593;
    std::uint64_t s_bits = 0;
    std::memcpy(&s_bits, &s, sizeof s);
    ASSERT_EQ(s_bits, 0x400921FB82C2BD7FU);
    const double b = s * 5.0;
    const double c = 5.0 + b;
    const double s_times_b = s * b;
    const double a = c + s_times_b;
    EXPECT_NEAR(a, 70.055998, 1e-6);

    GuardedArrays arrays = guarded_arrays();
    run_and_watch_the_start<double>(arrays, real_flow_on_arrays);
    EXPECT_TRUE(holds_only(arrays.a, a));
    EXPECT_TRUE(holds_only(arrays.b, b));
    EXPECT_TRUE(holds_only(arrays.c, c));
}

} // namespace
