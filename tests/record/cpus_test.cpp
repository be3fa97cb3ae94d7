// The choice of the CPU a run is pinned to, from the system's lists of
// CPUs: the last usable one by default, and why a requested one is refused.
#include <gtest/gtest.h>

#include "record/cpus.h"

namespace {

TEST(CpuChoice, TakesTheLastUsableCpuOrRefusesAnImpossibleOne)
{
    const CpuFacts facts{CpuSet{0, 1, 2, 3, 4, 5, 6, 7}, CpuSet{0, 1, 2, 3, 4, 5, 7}, CpuSet{0, 1, 2, 3, 4, 5, 6}};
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
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, std::nullopt, CpuSet{1, 3}}).value, 3U);
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, CpuSet{0}, CpuSet{1}}).failure.message,
              "no online CPU is among the CPUs this process may use");
}

} // namespace
