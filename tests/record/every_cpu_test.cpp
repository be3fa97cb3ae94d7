// The survey of every CPU and of every socket: which CPUs, in which order,
// under which names, and how its progress line names where it stands.
#include <gtest/gtest.h>

#include "record/every_cpu.h"

namespace {

TEST(EveryCpu, TakesEachOnlineCpuItMayUseInOrderUnderItsOwnName)
{
    const CpuFacts facts{CpuSet{0, 1, 2, 3, 4, 5, 6, 7}, CpuSet{0, 1, 2, 3, 5, 7, 12}, CpuSet{1, 2, 4, 7, 12}, {}};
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
    EXPECT_EQ(every_cpu_survey("b", CpuFacts{std::nullopt, std::nullopt, CpuSet{3}, {}}).size(), 1U);
    EXPECT_TRUE(every_cpu_survey("b", CpuFacts{std::nullopt, CpuSet{0}, CpuSet{1}, {}}).empty());
}

TEST(EverySocket, TakesOneCpuOfEachSocketAwayFromItsInterrupts)
{
    // Two sockets, their CPUs interleaved as many machines number them;
    // CPU 0 serves the first socket's interrupts, CPU 7 a card's on the second.
    std::vector<CpuPlace> usable;
    for (std::uint32_t cpu = 0; cpu < 8; ++cpu) {
        usable.push_back({cpu, cpu % 2, cpu, cpu % 2, cpu % 2, 0});
    }
    const InterruptCounts interrupts{{0, 900}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 5}, {7, 800}};
    const std::vector<SurveyedCpu> survey = every_socket_survey("d/survey-n1", usable, interrupts);
    ASSERT_EQ(survey.size(), 2U);
    // Socket 0 (CPUs 0, 2, 4, 6): CPU 0 serves the most, and the last, 6,
    // has served a stray few, no device's.
    EXPECT_EQ(survey[0].cpu, 6U);
    EXPECT_EQ(survey[0].name, "d/survey-n1-socket0");
    EXPECT_EQ(survey[1].cpu, 5U); // 7 took the most of 1, 3, 5, 7
    EXPECT_EQ(survey[1].name, "d/survey-n1-socket1");
    // One socket: one CPU; none usable: no survey.
    EXPECT_EQ(every_socket_survey("s", {usable[2], usable[4]}, {}).size(), 1U);
    EXPECT_TRUE(every_socket_survey("s", {}, interrupts).empty());
}

} // namespace
