// Every printed figure of the benchmarks against its definition, under a clock
// of the test's own; this file links no real clock and never reads real time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/flow.h"
#include "runtime/output.h"
#include "sweep/sweep.h"
#include "timing/clock.h"

namespace {

// The clock the benchmarks read here: each timed run lasts the next count of
// `elapsed_units`, and 1000 units pass between runs. It starts just below
// 2^32, so the count wraps during the first runs, as it may in the program.
struct FakeClock {
    std::vector<std::uint32_t> elapsed_units;
    std::uint32_t readings = 0;
    std::uint32_t now = 0xFFFFFF00;
    std::function<void(std::uint32_t reading)> on_reading; // before the reading is taken
};

FakeClock fake_clock;

void start_fake_clock(std::vector<std::uint32_t> elapsed_units)
{
    fake_clock = FakeClock{};
    fake_clock.elapsed_units = std::move(elapsed_units);
}

} // namespace

std::uint32_t read_interval_clock()
{
    const std::uint32_t reading = fake_clock.readings++;
    if (fake_clock.on_reading) {
        fake_clock.on_reading(reading);
    }
    const std::uint32_t now = fake_clock.now;
    const bool start_of_run = reading % 2 == 0;
    const auto& elapsed = fake_clock.elapsed_units;
    fake_clock.now += start_of_run ? elapsed[reading / 2 % elapsed.size()] : 1000;
    return now;
}

namespace {

// What `run` writes to standard output, line by line, caught at the file
// descriptor so that any way of writing it is caught.
template <typename Run>
std::vector<std::string> printed_lines(Run run)
{
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved_stdout = dup(STDOUT_FILENO);
    if (capture == nullptr || saved_stdout < 0 || dup2(fileno(capture), STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot redirect standard output";
        return {};
    }
    run();
    (void)finish_output(); // the program's own buffer
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);

    std::vector<std::string> lines;
    std::string line;
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) {
        lines.push_back(line + "(no line end)");
    }
    std::fclose(capture);
    return lines;
}

// The rate by its definition, megabytes × 91 ÷ units. The tests choose units
// that divide megabytes × 91, so the figure is exact.
double rate_of(double megabytes, std::uint32_t elapsed_units)
{
    return megabytes * 91 / elapsed_units;
}

std::string two_decimals(double rate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

std::string kernel_line(const char* label, const char* kernel, const std::string& rate)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s%-11s%s Mb/s", label, kernel, rate.c_str());
    return text;
}

// One gigabyte per pass and one megabyte per array: the least that moves
// anything, so that the test stays quick under an emulator.
constexpr std::int32_t gigabytes_per_pass = 1;
constexpr std::int32_t megabytes_per_array = 1;

// Each of a sweep's 22 timed runs (1 to 1024 Kb, writing then reading)
// lasts a different divisor of 91 × 1024 units, and every line is rated from
// g × 1024 megabytes.
void expect_sweep_lines(void (*sweep)(std::int32_t, std::int32_t), const char* writing_label, const char* reading_label)
{
    const std::vector<std::uint32_t> elapsed_units
        = {1, 2, 4, 7, 8, 13, 14, 16, 26, 28, 32, 52, 56, 64, 91, 104, 112, 128, 182, 208, 224, 256};
    const double megabytes = gigabytes_per_pass * 1024.0;
    std::vector<std::string> expected;
    std::uint32_t run = 0;
    for (const char* label : {writing_label, reading_label}) {
        for (std::uint32_t block_kb = 1; block_kb <= 1024; block_kb <<= 1) {
            char text[64];
            std::snprintf(text, sizeof text, label, block_kb);
            expected.push_back(text + two_decimals(rate_of(megabytes, elapsed_units[run++])) + " Mb/s");
        }
    }
    start_fake_clock(elapsed_units);
    EXPECT_EQ(printed_lines([&] { sweep(megabytes_per_array, gigabytes_per_pass); }), expected);
    EXPECT_EQ(fake_clock.readings, 2 * expected.size()) << "two readings per line";
}

TEST(PrintedFigures, EveryIntegerSweepLineIsRatedFromTheGigabytesPerPass)
{
    expect_sweep_lines(fix_sweep, "INTEGER | WRITING %6u Kb block: ", "INTEGER | READING %6u Kb block: ");
}

TEST(PrintedFigures, EveryFloatingPointSweepLineIsRatedFromTheGigabytesPerPass)
{
    expect_sweep_lines(real_sweep, "FL-POINT | WRITING %6u Kb block: ", "FL-POINT | READING %6u Kb block: ");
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
