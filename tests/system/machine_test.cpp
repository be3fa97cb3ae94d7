// The machine's description of itself: /proc and sysfs texts, and a
// fixture tree read in place of the system's.
#include <gtest/gtest.h>

#include "support/files.h"
#include "system/machine.h"

namespace {

const std::string fixtures = SYSTEM_FIXTURES;

std::string text_of(const std::string& path)
{
    return read_whole_file(path).value.value_or("");
}

TEST(MachineTexts, CpuModelAndSettings)
{
    const std::string cpuinfo = text_of(fixtures + "/proc/cpuinfo");
    ASSERT_FALSE(cpuinfo.empty());
    // The fixture's processors differ, to show whose block was read.
    EXPECT_EQ(cpu_model_from_cpuinfo(cpuinfo, 2), "13th Gen Intel(R) Core(TM) i7-1360P E-core");
    EXPECT_EQ(cpu_model_from_cpuinfo(cpuinfo, 5), "13th Gen Intel(R) Core(TM) i7-1360P");
    EXPECT_EQ(cpu_model_from_cpuinfo(text_of(fixtures + "/cpuinfo-aarch64"), 1),
              "CPU implementer 0x41, CPU part 0xd0c");
    // An ARM kernel that writes the model once, after the processors.
    EXPECT_EQ(cpu_model_from_cpuinfo("processor\t: 0\nBogoMIPS\t: 38.40\n\nHardware\t: BCM2835\n"
                                     "Model name\t: Cortex-A72\n",
                                     0),
              "Cortex-A72");
    EXPECT_EQ(cpu_model_from_cpuinfo("", 0), "");

    EXPECT_EQ(bracketed_choice("always [madvise] never\n"), "madvise");
    EXPECT_EQ(bracketed_choice("[always] madvise never"), "always");
    EXPECT_EQ(bracketed_choice("always madvise never"), "");

    const std::pair<const char*, std::optional<std::uint64_t>> sizes[]
        = {{"48K\n", 48},
           {"2M", 2048},
           {"1G", 1048576},
           {"512", std::nullopt},
           {"K", std::nullopt},
           {"", std::nullopt},
           // Past 64 bits of Kb: refused, never wrapped to a small size.
           {"17592186044415G", std::uint64_t{17592186044415} << 20},
           {"17592186044416G", std::nullopt},
           {"18014398509481985G", std::nullopt}};
    for (const auto& [text, kb] : sizes) {
        EXPECT_EQ(cache_size_kb(text), kb) << text;
    }
}

TEST(MachineFacts, ReadFromAFixtureTree)
{
    const SystemRoots roots{fixtures + "/proc", fixtures + "/sys"};
    // index4 has no size and is passed over; the others come in the order
    // of their directories.
    const std::vector<CpuCache> caches = read_cpu_caches(roots, 2);
    ASSERT_EQ(caches.size(), 4U);
    EXPECT_EQ(caches[0].type, "Data");
    EXPECT_EQ(caches[1].type, "Instruction");
    EXPECT_EQ(caches[3].level, 3U);
    EXPECT_EQ(caches[3].size_kb, 32768U);
    EXPECT_EQ(caches[3].shared_by_cpus, 4U);
    EXPECT_EQ(read_last_level_cache_kb(roots, 2), 32768U); // the level-3 cache, deepest of the four
    EXPECT_EQ(read_cpu_model(roots, 2), "13th Gen Intel(R) Core(TM) i7-1360P E-core");
    EXPECT_EQ(read_total_memory_megabytes(roots), 15724U); // 16101820 kB
    EXPECT_EQ(read_transparent_huge_pages(roots), "madvise");
    EXPECT_EQ(read_governor(roots, 2), "performance");

    // A CPU the tree knows nothing of has no caches and no governor.
    EXPECT_TRUE(read_cpu_caches(roots, 3).empty());
    EXPECT_EQ(read_last_level_cache_kb(roots, 3), std::nullopt);
    EXPECT_EQ(read_governor(roots, 3), "");
    EXPECT_EQ(read_total_memory_megabytes({fixtures + "/none", fixtures + "/none"}), std::nullopt);
}

} // namespace
