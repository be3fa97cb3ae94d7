// CPU lists as the kernel writes them, and the system's lists of its CPUs
// read from a fixture tree, with each CPU's interrupts.
#include <gtest/gtest.h>

#include "system/cpus.h"

namespace {

const std::string fixtures = SYSTEM_FIXTURES;

TEST(CpuList, ReadsRangesAndSinglesAndRefusesTheRest)
{
    EXPECT_EQ(read_cpu_list("0-3,8,10-11\n"), (CpuSet{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(read_cpu_list("5"), (CpuSet{5}));
    EXPECT_EQ(read_cpu_list("\n"), CpuSet{});
    for (const char* bad : {"3-1", "1,", "a", "1-", "-2", "0-99999999", "1 2"}) {
        EXPECT_EQ(read_cpu_list(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(cpu_list_text({0, 1, 2, 3, 8, 10, 11}), "0-3,8,10-11");
    EXPECT_EQ(cpu_list_text({4}), "4");
}

TEST(CpuFacts, ReadFromAFixtureTree)
{
    const CpuFacts cpus = read_cpu_facts({fixtures + "/proc", fixtures + "/sys"});
    EXPECT_EQ(cpus.possible, (CpuSet{0, 1, 2, 3}));
    EXPECT_EQ(cpus.online, (CpuSet{0, 1, 3}));
    EXPECT_FALSE(cpus.allowed.empty()); // this process's own
    // The devices' lines summed by column: not LOC and NMI, which every CPU
    // has counted on, nor ERR and MIS, of one count.
    EXPECT_EQ(cpus.interrupts, (InterruptCounts{{0, 90044}, {1, 0}, {2, 0}, {3, 25000}}));

    const CpuFacts bare = read_cpu_facts({fixtures + "/none", fixtures + "/none"});
    EXPECT_EQ(bare.possible, std::nullopt);
    EXPECT_EQ(bare.online, std::nullopt);
    EXPECT_TRUE(bare.interrupts.empty());
}

TEST(Interrupts, CountsTheDevicesLinesOfOneCountPerCpuUnderAHeading)
{
    // CPUs numbered as the heading numbers them, not by column: an offline
    // CPU has no column. A timer every CPU takes (here a numbered line, as
    // on arm64) counts for none; a line that is not all numbers, or of one
    // count, neither.
    EXPECT_EQ(interrupt_counts_of("   CPU0   CPU2\n 11: 900 700 GICv3 arch_timer\n  9: 5 0 x\n 16: 0 3 y\n"
                                  "LOC: 10 20 t\nBAD: 1 z\nERR: 3\n"),
              (InterruptCounts{{0, 5}, {2, 3}}));
    // A CPU whose column has only zeros is still a CPU of the table.
    EXPECT_EQ(interrupt_counts_of("CPU0 CPU1\n 24: 4 0\n"), (InterruptCounts{{0, 4}, {1, 0}}));
    for (const char* not_a_table : {"", "0: 1 2\n", "CPU0 IRQ\nLOC: 1 2\n"}) {
        EXPECT_TRUE(interrupt_counts_of(not_a_table).empty()) << not_a_table;
    }
}

} // namespace
