// The system's facts for the machine file, gathered from a fixture tree of
// /proc and sysfs and a Slurm job's environment.
#include <unistd.h>

#include <gtest/gtest.h>

#include "record/system_facts.h"

namespace {

const std::string fixtures = SYSTEM_FIXTURES;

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
    EXPECT_EQ(facts.page_bytes, static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE))); // the kernel's, not the fixture's
    facts.page_bytes = 4096;
    // The instruction cache is read but left out of the text.
    EXPECT_EQ(machine_file_text(facts),
              "host: laptop\n"
              "cpu model: 13th Gen Intel(R) Core(TM) i7-1360P E-core\n"
              "cpu: 2\n"
              "l1d cache: 48 Kb, shared by 2 cpus\n"
              "l2 cache: 2048 Kb, shared by 1 cpu\n"
              "l3 cache: 32768 Kb, shared by 4 cpus\n"
              "memory: 15724 Mb\n"
              "line size: 64 bytes\n"
              "page size: 4096 bytes\n"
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
