// The survey of every CPU: which CPUs, in which order, under which names,
// and how its progress line names where it stands.
#include <gtest/gtest.h>

#include "record/every_cpu.h"

namespace {

TEST(EveryCpu, TakesEachOnlineCpuItMayUseInOrderUnderItsOwnName)
{
    const CpuFacts facts{CpuSet{0, 1, 2, 3, 4, 5, 6, 7}, CpuSet{0, 1, 2, 3, 5, 7, 12}, CpuSet{1, 2, 4, 7, 12}};
    const std::vector<SurveyedCpu> survey = every_cpu_survey("runs/box", facts);
    ASSERT_EQ(survey.size(), 4U); // 4 is offline
    const std::pair<std::uint32_t, const char*> expected[]
        = {{1, "runs/box-cpu1"}, {2, "runs/box-cpu2"}, {7, "runs/box-cpu7"}, {12, "runs/box-cpu12"}};
    for (std::size_t at = 0; at < survey.size(); ++at) {
        EXPECT_EQ(survey[at].cpu, expected[at].first);
        EXPECT_EQ(survey[at].name, expected[at].second);
    }
    EXPECT_EQ(surveyed_cpu_text(survey[2], 2, 4), "cpu 7 (3 of 4)");
    // Without the online list, what the process may use decides.
    EXPECT_EQ(every_cpu_survey("b", CpuFacts{std::nullopt, std::nullopt, CpuSet{3}}).size(), 1U);
    EXPECT_TRUE(every_cpu_survey("b", CpuFacts{std::nullopt, CpuSet{0}, CpuSet{1}}).empty());
}

} // namespace
