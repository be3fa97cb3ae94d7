// What goes in the machine file: the choice of CPU, the run's date, and the
// system's facts gathered from a fixture tree.
#include <gtest/gtest.h>

#include "record/cpus.h"
#include "record/every_cpu.h"
#include "record/machine.h"
#include "record/system_facts.h"

namespace {

const std::string fixtures = SYSTEM_FIXTURES;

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

TEST(RunTexts, Date)
{
    EXPECT_EQ(utc_date_text(1797924947), "2026-12-22T07:35:47Z");
}

TEST(SystemFacts, ReadFromAFixtureTree)
{
    const SystemRoots roots{fixtures + "/proc", fixtures + "/sys"};
    // A Slurm job's environment, among variables of other names and one
    // whose name only begins like a job's.
    const char* const environment[] = {"PATH=/usr/bin",       "SLURM_JOB_ID=4711",
                                       "SLURM_JOB_IDS=9",     "SLURM_JOB_NAME=survey\nhost: forged",
                                       "SLURMD_NODENAME=c17", nullptr};
    MachineFacts facts = read_system_facts(roots, 2, environment);
    EXPECT_FALSE(facts.kernel.empty()); // uname's, not the fixture's
    EXPECT_FALSE(facts.host.empty());
    facts.kernel = "6.1.0";
    facts.host = "laptop";
    // The instruction cache is read but left out of the text.
    EXPECT_EQ(machine_file_text(facts),
              "host: laptop\n"
              "cpu model: 13th Gen Intel(R) Core(TM) i7-1360P E-core\n"
              "cpu: 2\n"
              "l1d cache: 48 Kb, shared by 2 cpus\n"
              "l2 cache: 2048 Kb, shared by 1 cpu\n"
              "l3 cache: 32768 Kb, shared by 4 cpus\n"
              "memory: 15724 Mb\n"
              "kernel: 6.1.0\n"
              "transparent huge pages: madvise\n"
              "governor: performance\n"
              "slurm job id: 4711\n"
              "slurm job name: survey host: forged\n"
              "slurm node name: c17\n");
    // Outside a job there are no Slurm lines.
    const char* const no_job[] = {"HOME=/root", nullptr};
    const MachineFacts alone = read_system_facts(roots, 2, no_job);
    EXPECT_EQ(alone.slurm_job_id + alone.slurm_job_name + alone.slurm_node_name, "");
}

} // namespace
