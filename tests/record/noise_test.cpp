// The machine's noise over a run: other work on the run's CPU and stolen
// time from two samples, when that makes a run disturbed, the other CPUs'
// busy and stolen time, and how the machine file and the message put it.
#include <gtest/gtest.h>

#include "record/noise.h"

namespace {

const SystemRoots fixture_roots{SYSTEM_FIXTURES "/proc", SYSTEM_FIXTURES "/sys"};

TEST(Noise, OtherWorkIsTheCpusBusyTimeLessVantrels)
{
    // The fixture's CPU 2 as the sample before, with a clock and our
    // children's time of our own.
    NoiseSample before = sample_noise(fixture_roots, 2);
    EXPECT_EQ(before.load_average, "6.19 5.22 4.75");
    ASSERT_TRUE(before.cpu_times);
    before.seconds = 1000;
    before.children_cpu_seconds = 3;
    const struct {
        const char* what;
        double elapsed_seconds;
        std::uint64_t busy_ticks; // at 100 a second
        double vantrel_seconds;
        std::uint64_t steal_ticks;
        double other_work_seconds;
        bool disturbed;
    } runs[] = {
        {"alone", 10, 1000, 9.95, 0, 0.05, false}, // under the least that counts
        {"a share of a short run", 5, 508, 5, 0, 0.08, false}, // 1.6 %, yet under the least that counts
        {"shared", 10, 1000, 5, 0, 5, true},
        {"a little in a long run", 100, 10050, 100, 0, 0.5, false}, // 0.5 %
        {"just enough", 100, 10100, 100, 0, 1, true}, // 1 %
        {"stolen", 100, 9800, 98, 200, 0, true}, // the hypervisor ran others
        {"vantrel counted more than the ticks", 10, 990, 10, 0, 0, false},
    };
    for (const auto& run : runs) {
        NoiseSample after = before;
        after.load_average = "1.00 2.00 3.00";
        after.seconds += run.elapsed_seconds;
        after.children_cpu_seconds += run.vantrel_seconds;
        after.cpu_times->busy_ticks += run.busy_ticks;
        *after.cpu_times->steal_ticks += run.steal_ticks;
        const Noise noise = noise_between(before, after, 100);
        EXPECT_EQ(noise.load_average_before, "6.19 5.22 4.75");
        EXPECT_EQ(noise.load_average_after, "1.00 2.00 3.00");
        EXPECT_DOUBLE_EQ(noise.elapsed_seconds, run.elapsed_seconds) << run.what;
        ASSERT_TRUE(noise.other_work_seconds) << run.what;
        EXPECT_NEAR(*noise.other_work_seconds, run.other_work_seconds, 1e-9) << run.what;
        EXPECT_NEAR(noise.steal_seconds.value_or(-1), static_cast<double>(run.steal_ticks) / 100, 1e-9) << run.what;
        EXPECT_EQ(noise.disturbed, run.disturbed) << run.what;
    }
}

TEST(Noise, WrittenIntoTheMachineFileAndTheMessage)
{
    NoiseSample before;
    before.load_average = "0.52 0.40 0.35";
    before.cpu_times = CpuTimes{5000, 100, 7};
    NoiseSample after = before;
    after.load_average = "1.10 0.61 0.42";
    after.seconds = 61.2;
    after.cpu_times = CpuTimes{5000 + 6120, 100, 7 + 31};
    after.children_cpu_seconds = 58.1;
    const Noise noise = noise_between(before, after, 100);
    MachineFacts facts;
    add_noise(facts, noise);
    EXPECT_EQ(facts.load_average_before, "0.52 0.40 0.35");
    EXPECT_EQ(facts.load_average_after, "1.10 0.61 0.42");
    EXPECT_EQ(facts.other_work, "3.10 s in 61.20 s (5.1 %)");
    EXPECT_EQ(facts.steal_time, "0.31 s in 61.20 s (0.5 %)");
    EXPECT_EQ(facts.noise, "disturbed by other work");
    EXPECT_EQ(disturbance_text(noise, 14),
              "other work ran on CPU 14 for 3.10 s in 61.20 s (5.1 %), and the hypervisor stole 0.31 s in 61.20 s "
              "(0.5 %)");

    // A kernel without steal time, and a run alone on its CPU.
    after.cpu_times = CpuTimes{5000 + 5810, 100, std::nullopt};
    before.cpu_times->steal_ticks.reset();
    MachineFacts quiet;
    add_noise(quiet, noise_between(before, after, 100));
    EXPECT_EQ(quiet.other_work, "0.00 s in 61.20 s (0.0 %)");
    EXPECT_EQ(quiet.steal_time, "");
    EXPECT_EQ(quiet.noise, "quiet");

    // Without the CPU's times nothing is said of other work, nor guessed.
    before.cpu_times.reset();
    MachineFacts unknown;
    add_noise(unknown, noise_between(before, after, 100));
    EXPECT_EQ(unknown.load_average_before, "0.52 0.40 0.35");
    EXPECT_EQ(unknown.other_work, "");
    EXPECT_EQ(unknown.noise, "");
}

TEST(Noise, TheOtherCpusBusyTimeIsRecordedBesideTheRunsOwnWithoutDecidingIt)
{
    // The fixture's CPUs 0, 1 and 3 beside the run on CPU 2.
    NoiseSample before = sample_noise(fixture_roots, 2);
    ASSERT_TRUE(before.other_cpu_times);
    ASSERT_EQ(before.other_cpu_times->size(), 3u);
    EXPECT_EQ((*before.other_cpu_times)[2].cpu, 3u);
    before.seconds = 0;
    NoiseSample after = before;
    after.seconds = 10;
    after.children_cpu_seconds = before.children_cpu_seconds + 10;
    after.cpu_times->busy_ticks += 1000; // the run alone on its CPU
    // CPU 0 busy the whole time, CPU 1 half of it with a fifth stolen, CPU 3 idle.
    const std::uint64_t busy_ticks[] = {1000, 500, 0};
    const std::uint64_t idle_ticks[] = {0, 300, 1000};
    const std::uint64_t steal_ticks[] = {0, 200, 0};
    for (std::size_t at = 0; at < 3; ++at) {
        CpuTimes& times = (*after.other_cpu_times)[at].times;
        times.busy_ticks += busy_ticks[at];
        times.idle_ticks += idle_ticks[at];
        *times.steal_ticks += steal_ticks[at];
    }
    const Noise noise = noise_between(before, after, 100);
    EXPECT_FALSE(noise.disturbed) << "the noise line stays the run's CPU's";
    MachineFacts facts;
    add_noise(facts, noise);
    EXPECT_EQ(facts.noise, "quiet");
    EXPECT_EQ(facts.other_cpus_busy, "15.00 s of 30.00 s (50.0 %) on 3 cpus");
    EXPECT_EQ(facts.other_cpus_steal_time, "2.00 s of 30.00 s (6.7 %)");
    EXPECT_EQ(facts.noise_seen, noise_seen);
    EXPECT_EQ(facts.noise_unseen, noise_unseen);

    // A machine whose only CPU is the run's: nothing of other CPUs is said,
    // and what the noise lines cannot see is still named.
    before.other_cpu_times = std::vector<NumberedCpuTimes>{};
    after.other_cpu_times = std::vector<NumberedCpuTimes>{};
    MachineFacts alone;
    add_noise(alone, noise_between(before, after, 100));
    EXPECT_EQ(alone.other_cpus_busy, "");
    EXPECT_EQ(alone.other_cpus_steal_time, "");
    EXPECT_EQ(alone.noise_unseen, noise_unseen);
}

} // namespace
