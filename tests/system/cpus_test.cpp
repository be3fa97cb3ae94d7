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
    // Each column summed over the lines of one count per CPU; ERR and MIS
    // are no CPU's.
    EXPECT_EQ(cpus.interrupts, (InterruptCounts{{0, 190045}, {1, 100002}, {2, 101003}, {3, 124004}}));

    const CpuFacts bare = read_cpu_facts({fixtures + "/none", fixtures + "/none"});
    EXPECT_EQ(bare.possible, std::nullopt);
    EXPECT_EQ(bare.online, std::nullopt);
    EXPECT_TRUE(bare.interrupts.empty());
}

TEST(Interrupts, CountsOnlyLinesOfOneCountPerCpuUnderAHeading)
{
    // CPUs numbered as the heading numbers them, not by column: an offline
    // CPU has no column.
    EXPECT_EQ(interrupt_counts_of("   CPU0   CPU2\n  9: 5 7 x\nLOC: 10 20 t\nBAD: 1 z\nERR: 3\n"),
              (InterruptCounts{{0, 15}, {2, 27}}));
    // A CPU whose column has only zeros is still a CPU of the table.
    EXPECT_EQ(interrupt_counts_of("CPU0 CPU1\nLOC: 4 0\n"), (InterruptCounts{{0, 4}, {1, 0}}));
    for (const char* not_a_table : {"", "0: 1 2\n", "CPU0 IRQ\nLOC: 1 2\n"}) {
        EXPECT_TRUE(interrupt_counts_of(not_a_table).empty()) << not_a_table;
    }
}

} // namespace
