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

TEST(Activity, OtherCpusTimes)
{
    // Every CPU of the fixture but the run's own, each with its own times;
    // the summary line "cpu" would count the run's CPU too.
    const std::optional<std::vector<NumberedCpuTimes>> others = read_other_cpu_times(fixture_roots, 2);
    ASSERT_TRUE(others);
    ASSERT_EQ(others->size(), 3U);
    EXPECT_EQ((*others)[0].cpu, 0U);
    EXPECT_EQ((*others)[0].times.busy_ticks, 50521U + 3 + 7402 + 0 + 1650);
    EXPECT_EQ((*others)[1].cpu, 1U);
    EXPECT_EQ((*others)[2].cpu, 3U);
    EXPECT_EQ((*others)[2].times.idle_ticks, 130826U + 60);
    EXPECT_EQ((*others)[2].times.steal_ticks, 0U);

    const std::pair<const char*, std::optional<std::vector<std::uint32_t>>> texts[] = {
        // An unreadable line and a CPU listed twice are left out, and
        // "cpu12" is another CPU than the run's "cpu1".
        {"cpu 9 9 9 9 9 9 9 9\ncpu0 1 2 3 4 5 6 7 8\ncpu1 1 2 3 4 5 6 7 8\ncpu3 1 x 3 4 5 6 7 8\n"
         "cpu12 1 2 3 4 5 6 7\ncpu0 9 9 9 9 9 9 9 9\n",
         std::vector<std::uint32_t>{0, 12}},
        {"cpu 1 2 3 4 5 6 7 8\ncpu1 1 2 3 4 5 6 7 8\n", std::vector<std::uint32_t>{}}, // only the run's CPU
        {"cpu 1 2 3 4 5 6 7 8\nintr 5\n", std::nullopt}, // no CPU line: nothing was read
        {"cpuX 1 2 3 4 5 6 7 8\ncpu0 1 2\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, cpus] : texts) {
        SCOPED_TRACE(text);
        const std::optional<std::vector<NumberedCpuTimes>> read = other_cpu_times_from_stat(text, 1);
        ASSERT_EQ(read.has_value(), cpus.has_value());
        if (read) {
            std::vector<std::uint32_t> numbers;
            for (const NumberedCpuTimes& other : *read) {
                numbers.push_back(other.cpu);
            }
            EXPECT_EQ(numbers, *cpus);
        }
    }
    EXPECT_EQ(other_cpu_times_from_stat("cpu0 9 9 9 9 9 9 9 9\ncpu1 1 2 3 4 5 6 7 8\ncpu0 1 1 1 1 1 1 1 1\n", 1)
                  ->front()
                  .times.busy_ticks,
              9U * 5);
    EXPECT_FALSE(read_other_cpu_times({"/nonexistent", "/nonexistent"}, 0));
}

TEST(Activity, OtherCpusBetweenTwoSamples)
{
    // The run is on CPU 1. Over it CPU 0 was busy for 300 ticks (user 100,
    // nice 10, system 50, irq 40, softirq 100), idle 650 (iowait 50 of
    // them) and stolen 50; CPU 2 was busy 100 and idle 900. CPU 3 went
    // offline and CPU 4 came online during the run: neither counts, nor
    // does the run's own CPU, however busy.
    const std::string before = "cpu  1 1 1 1 1 1 1 1 0 0\n"
                               "cpu0 1000 20 500 8000 100 30 60 7 0 0\n"
                               "cpu1 5000 0 0 0 0 0 0 0 0 0\n"
                               "cpu2 400 0 100 9000 0 0 0 0 0 0\n"
                               "cpu3 100 0 0 100 0 0 0 0 0 0\n";
    const std::string after = "cpu  2 2 2 2 2 2 2 2 0 0\n"
                              "cpu0 1100 30 550 8600 150 70 160 57 0 0\n"
                              "cpu1 90000 0 0 0 0 0 0 0 0 0\n"
                              "cpu2 480 0 120 9900 0 0 0 0 0 0\n"
                              "cpu4 900000 0 0 100 0 0 0 0 0 0\n";
    const auto activity
        = other_cpus_between(other_cpu_times_from_stat(before, 1), other_cpu_times_from_stat(after, 1), 100);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->cpu_count, 2U);
    EXPECT_DOUBLE_EQ(activity->busy_seconds, (300 + 100) / 100.0);
    EXPECT_DOUBLE_EQ(activity->accounted_seconds, (300 + 650 + 50 + 100 + 900) / 100.0);
    ASSERT_TRUE(activity->steal_seconds);
    EXPECT_DOUBLE_EQ(*activity->steal_seconds, 0.5);
    EXPECT_DOUBLE_EQ(busy_share(*activity), 400.0 / 2000);

    // A count that went backwards (iowait may) counts as none, never as a
    // huge number of ticks; a CPU that writes no steal leaves the other
    // CPUs' steal unknown rather than low.
    const auto odd
        = other_cpus_between(other_cpu_times_from_stat("cpu0 10 0 0 500 90 0 0 5\ncpu2 10 0 0 500 0 0 0\n", 1),
                             other_cpu_times_from_stat("cpu0 20 0 0 520 10 0 0 5\ncpu2 30 0 0 510 0 0 0\n", 1), 100);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->cpu_count, 2U);
    EXPECT_DOUBLE_EQ(odd->busy_seconds, 0.3);
    EXPECT_DOUBLE_EQ(odd->accounted_seconds, (10 + 0 + 20 + 10) / 100.0);
    EXPECT_EQ(odd->steal_seconds, std::nullopt);

    // A machine with one CPU: nothing else ran, and nothing is shared.
    const auto alone = other_cpus_between(other_cpu_times_from_stat("cpu1 5 0 0 5 0 0 0 0\n", 1),
                                          other_cpu_times_from_stat("cpu1 9 0 0 9 0 0 0 0\n", 1), 100);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->cpu_count, 0U);
    EXPECT_EQ(alone->steal_seconds, std::nullopt);
    EXPECT_EQ(busy_share(*alone), 0);

    // A sample that could not be read, or no tick rate: nothing to say.
    EXPECT_FALSE(other_cpus_between(std::nullopt, other_cpu_times_from_stat(after, 1), 100));
    EXPECT_FALSE(other_cpus_between(other_cpu_times_from_stat(before, 1), std::nullopt, 100));
    EXPECT_FALSE(other_cpus_between(other_cpu_times_from_stat(before, 1), other_cpu_times_from_stat(after, 1), 0));
}

// Other work over a span: every CPU's busy time less the span's own, and
// the stolen time, each in CPUs' worth of the span.
TEST(Activity, OtherWorkBesideARun)
{
    // Over the fixture's 2 s the CPUs were busy 4 s (cpu0 250 ticks: user,
    // system, irq and softirq; cpu1 100 of user, cpu2 50 of nice), of which
    // 1.5 s were the run's own; cpu0 had 20 ticks stolen. cpu3's iowait
    // went back by 20, which leaves its busy time as it is.
    const SystemRoots before{SYSTEM_FIXTURES "/other-work/before", SYSTEM_FIXTURES "/sys"};
    const SystemRoots after{SYSTEM_FIXTURES "/other-work/after", SYSTEM_FIXTURES "/sys"};
    const Result<OtherWork> work
        = other_work_between(read_every_cpu_times(before), read_every_cpu_times(after), 1.5, 2, 100);
    ASSERT_TRUE(work.value) << work.failure.message;
    EXPECT_DOUBLE_EQ(work.value->busy_cpus, (4 - 1.5) / 2);
    EXPECT_DOUBLE_EQ(work.value->steal_cpus, 0.2 / 2);
    // The run's own time counted beyond the kernel's ticks leaves none, not less.
    EXPECT_EQ(other_work_between(read_every_cpu_times(before), read_every_cpu_times(after), 5, 2, 100).value->busy_cpus,
              0);

    const std::string start = "cpu0 100 0 0 900 0 0 0 10\ncpu1 100 0 0 900 0 0 0 10\n";
    const std::pair<const char*, const char*> unseen[] = {
        {"cpu0 90 0 0 950 0 0 0 10\ncpu1 150 0 0 900 0 0 0 10\n", "cpu 0's times went backwards"},
        {"cpu0 100 0 0 950 0 0 0 10\ncpu1 150 0 0 900 0 0 0 5\n", "cpu 1's times went backwards"},
        {"cpu0 100 0 0 950 0 0 0 10\n", "cpu 1 has no times after it"},
        {"cpu0 100 0 0 950 0 0 0 10\ncpu1 100 0 0 900 0 0 0 10\ncpu2 5 0 0 5 0 0 0 0\n",
         "cpu 2 has no times before it"},
        {"intr 5\n", "the CPUs' times could not be read after it"},
    };
    for (const auto& [end, why] : unseen) {
        const Result<OtherWork> none
            = other_work_between(every_cpu_times_from_stat(start), every_cpu_times_from_stat(end), 0, 1, 100);
        EXPECT_FALSE(none.value) << why;
        EXPECT_EQ(none.failure.message, why);
    }
    EXPECT_EQ(other_work_between(std::nullopt, every_cpu_times_from_stat(start), 0, 1, 100).failure.message,
              "the CPUs' times could not be read before it");
    EXPECT_EQ(other_work_between(every_cpu_times_from_stat(start), every_cpu_times_from_stat(start), 0, 0, 100)
                  .failure.message,
              "no time was seen to pass");
    // A kernel that writes no steal field has none to count.
    const Result<OtherWork> old = other_work_between(every_cpu_times_from_stat("cpu0 10 0 0 90 0 0 0\n"),
                                                     every_cpu_times_from_stat("cpu0 60 0 0 140 0 0 0\n"), 0.1, 1, 100);
    ASSERT_TRUE(old.value);
    EXPECT_DOUBLE_EQ(old.value->busy_cpus, 0.4);
    EXPECT_EQ(old.value->steal_cpus, 0);
}

} // namespace
