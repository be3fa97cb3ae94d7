// The choice of the CPU a run is pinned to, from the system's lists of
// CPUs and their interrupts: the last usable one away from the interrupts by
// default, and why a requested one is refused.
#include <gtest/gtest.h>

#include "record/cpus.h"

namespace {

TEST(CpuChoice, TakesTheLastUsableCpuOrRefusesAnImpossibleOne)
{
    const CpuFacts facts{CpuSet{0, 1, 2, 3, 4, 5, 6, 7}, CpuSet{0, 1, 2, 3, 4, 5, 7}, CpuSet{0, 1, 2, 3, 4, 5, 6}, {}};
    // 7 is not allowed and 6 is offline: 5 is the last one both.
    EXPECT_EQ(choose_cpu(std::nullopt, facts).value, 5U);
    EXPECT_EQ(choose_cpu(2, facts).value, 2U);
    const std::pair<std::uint32_t, std::string> refusals[] = {
        {8, "there is no CPU 8 on this machine (its CPUs: 0-7)"},
        {6, "CPU 6 is offline (online: 0-5,7)"},
        {7, "CPU 7 is not among the CPUs this process may use (0-6)"},
    };
    for (const auto& [cpu, refusal] : refusals) {
        const Result<std::uint32_t> choice = choose_cpu(cpu, facts);
        EXPECT_EQ(choice.value, std::nullopt);
        EXPECT_EQ(choice.failure.message, refusal);
    }
    // Without the system's lists, what the process may use decides.
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, std::nullopt, CpuSet{1, 3}, {}}).value, 3U);
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, CpuSet{0}, CpuSet{1}, {}}).failure.message,
              "no online CPU is among the CPUs this process may use");
}

struct InterruptCase {
    const char* what;
    CpuSet candidates;
    InterruptCounts interrupts;
    std::optional<std::uint32_t> chosen;
};

TEST(CpuChoice, PassesOverTheCpusThatServeTheDevicesInterrupts)
{
    const InterruptCase cases[] = {
        {"the last CPU serves a disk's queue: the one before", {0, 1, 2, 3}, {{0, 10}, {1, 0}, {2, 0}, {3, 5000}}, 2},
        {"CPU 0 and the last both serve devices: both passed over",
         {0, 1, 2, 3},
         {{0, 3000}, {1, 0}, {2, 0}, {3, 2000}},
         2},
        {"under a tenth of the busiest's is a stray few, not a device's",
         {0, 1, 2, 3},
         {{0, 50000}, {1, 0}, {2, 0}, {3, 4000}},
         3},
        {"no device interrupts at all: the last", {4, 5, 6}, {{4, 0}, {5, 0}, {6, 0}}, 6},
        {"every candidate serves as many: the last", {4, 5, 6}, {{4, 10}, {5, 10}, {6, 10}}, 6},
        {"one candidate, busy or not", {7}, {{6, 0}, {7, 9000}}, 7},
        {"a candidate the table does not count: the interrupts are not known", {0, 1}, {{0, 5}}, 1},
        {"no interrupts known: the last", {0, 1, 2}, {}, 2},
        {"no candidate", {}, {{0, 1}}, std::nullopt},
    };
    for (const InterruptCase& c : cases) {
        EXPECT_EQ(cpu_away_from_interrupts(c.candidates, c.interrupts), c.chosen) << c.what;
    }
    // The default choice is made so among the usable CPUs only: the busy
    // CPU 3 is not allowed, so CPU 2, the last, serves the most.
    const CpuFacts facts{std::nullopt, CpuSet{0, 1, 2, 3}, CpuSet{0, 1, 2}, {{0, 0}, {1, 0}, {2, 7}, {3, 99}}};
    EXPECT_EQ(choose_cpu(std::nullopt, facts).value, 1U);
    EXPECT_EQ(choose_cpu(2, facts).value, 2U); // a request is never moved
}

} // namespace
