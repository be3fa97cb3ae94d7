// The system texts behind the machine file: CPU lists and the choice of
// CPU, /proc and sysfs texts, and a fixture tree read as the system's.
#include <gtest/gtest.h>

#include "record/cpus.h"
#include "record/machine.h"
#include "record/system_facts.h"

namespace {

const std::string fixtures = RECORD_FIXTURES;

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

TEST(CpuChoice, TakesTheLastUsableCpuOrRefusesAnImpossibleOne)
{
    const CpuFacts facts{CpuSet{0, 1, 2, 3, 4, 5, 6, 7}, CpuSet{0, 1, 2, 3, 4, 5, 7}, CpuSet{0, 1, 2, 3, 4, 5, 6}};
    // 7 is not allowed and 6 is offline: 5 is the last one both.
    EXPECT_EQ(choose_cpu(std::nullopt, facts).cpu, 5U);
    EXPECT_EQ(choose_cpu(2, facts).cpu, 2U);
    const std::pair<std::uint32_t, std::string> refusals[] = {
        {8, "there is no CPU 8 on this machine (its CPUs: 0-7)"},
        {6, "CPU 6 is offline (online: 0-5,7)"},
        {7, "CPU 7 is not among the CPUs this process may use (0-6)"},
    };
    for (const auto& [cpu, refusal] : refusals) {
        const CpuChoice choice = choose_cpu(cpu, facts);
        EXPECT_EQ(choice.cpu, std::nullopt);
        EXPECT_EQ(choice.refusal, refusal);
    }
    // Without the system's lists, what the process may use decides.
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, std::nullopt, CpuSet{1, 3}}).cpu, 3U);
    EXPECT_EQ(choose_cpu(std::nullopt, CpuFacts{std::nullopt, CpuSet{0}, CpuSet{1}}).refusal,
              "no online CPU is among the CPUs this process may use");
}

TEST(SystemTexts, CpuModelMemoryAndSettings)
{
    const std::string cpuinfo = file_text(fixtures + "/proc/cpuinfo");
    ASSERT_FALSE(cpuinfo.empty());
    // The fixture's processors differ, to show whose block was read.
    EXPECT_EQ(cpu_model_from_cpuinfo(cpuinfo, 2), "13th Gen Intel(R) Core(TM) i7-1360P E-core");
    EXPECT_EQ(cpu_model_from_cpuinfo(cpuinfo, 5), "13th Gen Intel(R) Core(TM) i7-1360P");
    EXPECT_EQ(cpu_model_from_cpuinfo(file_text(fixtures + "/cpuinfo-aarch64"), 1),
              "CPU implementer 0x41, CPU part 0xd0c");
    // An ARM kernel that writes the model once, after the processors.
    EXPECT_EQ(cpu_model_from_cpuinfo("processor\t: 0\nBogoMIPS\t: 38.40\n\nHardware\t: BCM2835\n"
                                     "Model name\t: Cortex-A72\n",
                                     0),
              "Cortex-A72");
    EXPECT_EQ(cpu_model_from_cpuinfo("", 0), "");

    EXPECT_EQ(memory_mb_from_meminfo(file_text(fixtures + "/proc/meminfo")), 15724U); // 16101820 kB
    EXPECT_EQ(memory_mb_from_meminfo("MemFree: 100 kB\n"), std::nullopt);

    EXPECT_EQ(bracketed_choice("always [madvise] never\n"), "madvise");
    EXPECT_EQ(bracketed_choice("[always] madvise never"), "always");
    EXPECT_EQ(bracketed_choice("always madvise never"), "");

    const std::pair<const char*, std::optional<std::uint64_t>> sizes[] = {
        {"48K\n", 48}, {"2M", 2048}, {"1G", 1048576}, {"512", std::nullopt}, {"K", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, kb] : sizes) {
        EXPECT_EQ(cache_size_kb(text), kb) << text;
    }

    EXPECT_EQ(utc_date_text(1797924947), "2026-12-22T07:35:47Z");
}

TEST(SystemFacts, ReadFromAFixtureTree)
{
    const SystemRoots roots{fixtures + "/sys/cpu", fixtures + "/proc", fixtures + "/transparent_hugepage_enabled"};
    // index4 has no size and is passed over; the instruction cache is read
    // but left out of the text.
    const std::vector<Cache> caches = read_caches(roots, 2);
    ASSERT_EQ(caches.size(), 4U);
    EXPECT_EQ(caches[1].type, CacheType::instruction);
    EXPECT_EQ(caches[3].size_kb, 32768U);

    MachineFacts facts = read_system_facts(roots, 2);
    EXPECT_FALSE(facts.kernel.empty()); // uname's, not the fixture's
    facts.kernel = "6.1.0";
    EXPECT_EQ(machine_file_text(facts),
              "cpu model: 13th Gen Intel(R) Core(TM) i7-1360P E-core\n"
              "cpu: 2\n"
              "l1d cache: 48 Kb, shared by 2 cpus\n"
              "l2 cache: 2048 Kb, shared by 1 cpu\n"
              "l3 cache: 32768 Kb, shared by 4 cpus\n"
              "memory: 15724 Mb\n"
              "kernel: 6.1.0\n"
              "transparent huge pages: madvise\n"
              "governor: performance\n");

    // A CPU the tree knows nothing of has no caches and no governor.
    const MachineFacts bare = read_system_facts(roots, 3);
    EXPECT_TRUE(bare.caches.empty());
    EXPECT_EQ(bare.governor, "");

    const CpuFacts cpus = read_cpu_facts(roots);
    EXPECT_EQ(cpus.possible, (CpuSet{0, 1, 2, 3}));
    EXPECT_EQ(cpus.online, (CpuSet{0, 1, 3}));
    EXPECT_FALSE(cpus.allowed.empty()); // this process's own
}

} // namespace
