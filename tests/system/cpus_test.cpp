// CPU lists as the kernel writes them, and the system's lists of its CPUs
// read from a fixture tree.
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

    const CpuFacts bare = read_cpu_facts({fixtures + "/none", fixtures + "/none"});
    EXPECT_EQ(bare.possible, std::nullopt);
    EXPECT_EQ(bare.online, std::nullopt);
}

} // namespace
