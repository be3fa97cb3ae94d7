// The benchmarks' printed figures under a clock of the test's own: the clock
// itself, the lines a run prints and the rate by its definition. Test
// support only; whatever links it links no real clock and never reads real time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The clock the benchmarks read here: each timed run lasts the next count of
// `elapsed_units`, and 1000 units pass between runs. It starts just below
// 2^32, so the count wraps during the first runs, as it may in the program.
struct FakeClock {
    std::vector<std::uint32_t> elapsed_units;
    std::uint32_t readings = 0;
    std::uint32_t now = 0xFFFFFF00;
    std::function<void(std::uint32_t reading)> on_reading; // before the reading is taken
};

extern FakeClock fake_clock;

// A fresh clock whose timed runs last `elapsed_units`, in turn.
void start_fake_clock(std::vector<std::uint32_t> elapsed_units);

// What `run` writes to standard output, line by line, caught at the file
// descriptor so that any way of writing it is caught.
std::vector<std::string> printed_lines(const std::function<void()>& run);

// The rate by its definition, megabytes × 91 ÷ units. The tests choose units
// that divide megabytes × 91, so the figure is exact.
double rate_of(double megabytes, std::uint32_t elapsed_units);

// The rate with two decimals, as the C library writes it.
std::string two_decimals(double rate);

// One gigabyte per pass and one megabyte per array: the least that moves
// anything, so that the test stays quick under an emulator.
inline constexpr std::int32_t gigabytes_per_pass = 1;
inline constexpr std::int32_t megabytes_per_array = 1;
