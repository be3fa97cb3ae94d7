// The interval clock against real time: 0 at the process's first reading, then
// 91 units to the second. It sleeps through real time and times nothing for speed.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "timing/clock.h"

namespace {

using std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A reading of the interval clock between two readings of real time, which
// bound the moment it was taken however long the process waited in between.
struct BracketedReading {
    steady_clock::time_point before;
    std::uint32_t units;
    steady_clock::time_point after;
};

BracketedReading bracketed_reading()
{
    const steady_clock::time_point before = steady_clock::now();
    const std::uint32_t units = read_interval_clock();
    return {before, units, steady_clock::now()};
}

TEST(IntervalClock, StartsAtZeroAndCounts91UnitsASecondOfRealTime)
{
    EXPECT_EQ(read_interval_clock(), 0U) << "the process's first reading";

    // Each reading is truncated to whole units, so the count over a stretch
    // of real time d lies between 91 d - 1 and 91 d + 1, whatever the load.
    // Over 1.5 s that is 136 or 137 units: 80 a second give 120, 100 give 150.
    // A stretch whose brackets let more than 50 ms slip is measured again.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        const BracketedReading start = bracketed_reading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const BracketedReading end = bracketed_reading();
        const double shortest_seconds = Seconds(end.before - start.after).count();
        const double longest_seconds = Seconds(end.after - start.before).count();
        if (longest_seconds - shortest_seconds > 0.05 && attempt < 10) {
            continue;
        }
        const std::uint32_t elapsed_units = end.units - start.units;
        EXPECT_GE(elapsed_units, std::floor(91 * shortest_seconds) - 1) << "over " << shortest_seconds << " s";
        EXPECT_LE(elapsed_units, std::ceil(91 * longest_seconds) + 1) << "over " << longest_seconds << " s";
        break;
    }
}

} // namespace
