// The load average and a CPU's times as /proc writes them, read from texts
// and from the fixture tree in place of the system's.
#include <gtest/gtest.h>

#include "system/activity.h"

namespace {

const SystemRoots fixture_roots{SYSTEM_FIXTURES "/proc", SYSTEM_FIXTURES "/sys"};

TEST(Activity, LoadAverage)
{
    EXPECT_EQ(read_load_average(fixture_roots), "6.19 5.22 4.75");
    const std::pair<const char*, const char*> texts[] = {
        {"0.00 0.01 0.05 1/100 7\n", "0.00 0.01 0.05"},
        {"12.50 3 0.5", "12.50 3 0.5"},
        {"0.00 0.01", ""}, // too few
        {"0.00 x 0.05 1/100 7", ""},
        {"-1.00 0.01 0.05", ""},
        {"", ""},
    };
    for (const auto& [text, averages] : texts) {
        EXPECT_EQ(load_average_from_text(text), averages) << text;
    }
    EXPECT_EQ(read_load_average({"/nonexistent", "/nonexistent"}), "");
}

TEST(Activity, CpuTimes)
{
    // cpu2 of the fixture: busy = user + nice + system + irq + softirq,
    // idle = idle + iowait, and its steal; guest fields are left out, being
    // counted in user already.
    const std::optional<CpuTimes> cpu2 = read_cpu_times(fixture_roots, 2);
    ASSERT_TRUE(cpu2);
    EXPECT_EQ(cpu2->busy_ticks, 52133U + 7 + 8015 + 0 + 12);
    EXPECT_EQ(cpu2->idle_ticks, 105210U + 60);
    EXPECT_EQ(cpu2->steal_ticks, 1409U);
    // "cpu1" is not the start of "cpu12", nor the summary line "cpu".
    EXPECT_FALSE(cpu_times_from_stat("cpu 1 2 3 4 5 6 7 8\ncpu12 1 2 3 4 5 6 7 8\n", 1));
    // A kernel that writes no steal field, and lines that cannot be read.
    const std::optional<CpuTimes> old = cpu_times_from_stat("cpu0 10 1 5 100 2 3 4\n", 0);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->busy_ticks, 10U + 1 + 5 + 3 + 4);
    EXPECT_EQ(old->idle_ticks, 102U);
    EXPECT_EQ(old->steal_ticks, std::nullopt);
    EXPECT_FALSE(cpu_times_from_stat("cpu0 10 1 5 100 2 3\n", 0));
    EXPECT_FALSE(cpu_times_from_stat("cpu0 10 1 5 100 2 3 x 9\n", 0));
    EXPECT_FALSE(read_cpu_times(fixture_roots, 9));
}

} // namespace
