// The bounds on the memory this process may take, read from texts as the
// kernel writes them and from a fixture tree in place of /proc and /sys.
#include <string>

#include <gtest/gtest.h>

#include "system/memory.h"

namespace {

const std::string fixtures = SYSTEM_FIXTURES;

TEST(MemoryRooms, TheTightestBoundWins)
{
    EXPECT_EQ(tightest({}), std::nullopt);
    const std::optional<MemoryRoom> found = tightest({{MemoryBound::available, 900, 0, 0, ""},
                                                      {MemoryBound::control_group, 40, 64, 24, "/a"},
                                                      {MemoryBound::address_space, 290, 300, 10, ""}});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bound, MemoryBound::control_group);
    EXPECT_EQ(found->megabytes, 40U);
}

TEST(MemoryRooms, ReadFieldsOfProcTexts)
{
    const std::string meminfo = "MemTotal:       24576000 kB\nMemFree:         1000 kB\nMemAvailable:   2097152 kB\n";
    const std::string status = "Name:\tvantrel\nVmPeak:\t  999999 kB\nVmSize:\t   10240 kB\n";
    const std::string stat = "total_inactive_file 7\ninactive_file 5\nactive_file 3\n";
    const struct {
        const std::string& text;
        const char* name;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {meminfo, "MemAvailable", 2097152},
        {meminfo, "MemTotal", 24576000},
        {meminfo, "Mem", std::nullopt}, // a field is named whole
        {status, "VmSize", 10240}, // after a tab
        {stat, "inactive_file", 5}, // not the total_ line before it
        {stat, "total_inactive_file", 7},
        {"MemAvailable:\n", "MemAvailable", std::nullopt},
        {"MemAvailable: 99999999999999999999999 kB\n", "MemAvailable", std::nullopt},
        {"", "MemAvailable", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field_value(c.text, c.name), c.value) << c.name << " in [" << c.text << "]";
    }

    const std::optional<MemoryRoom> available = available_room(meminfo);
    ASSERT_TRUE(available);
    EXPECT_EQ(available->bound, MemoryBound::available);
    EXPECT_EQ(available->megabytes, 2048U);
    EXPECT_EQ(available_room("MemTotal:       24576000 kB\n"), std::nullopt); // an old kernel

    EXPECT_EQ(total_memory_megabytes(meminfo), 24000U);
    EXPECT_EQ(total_memory_megabytes("MemFree: 100 kB\n"), std::nullopt);
}

TEST(MemoryRooms, ControlGroupLimitLessUsage)
{
    constexpr std::uint64_t mb = 1048576;
    const struct {
        std::string limit, usage, stat;
        bool unified;
        std::optional<std::uint64_t> megabytes, limit_megabytes, used_megabytes;
    } cases[] = {
        {"max\n", "1000\n", "", true, std::nullopt, std::nullopt, std::nullopt},
        {std::to_string(64 * mb) + "\n", std::to_string(24 * mb) + "\n", "", true, 40, 64, 24},
        // Usage rounds up, the limit down: the room is never overstated.
        {std::to_string(64 * mb + 5) + "\n", std::to_string(24 * mb + 1) + "\n", "", true, 39, 64, 25},
        // Inactive file cache can be dropped at once: it does not count.
        {std::to_string(64 * mb) + "\n", std::to_string(60 * mb) + "\n",
         "anon 1\ninactive_file " + std::to_string(20 * mb) + "\n", true, 24, 64, 40},
        {std::to_string(64 * mb) + "\n", std::to_string(60 * mb) + "\n",
         "inactive_file 1\ntotal_inactive_file " + std::to_string(20 * mb) + "\n", false, 24, 64, 40},
        {std::to_string(64 * mb) + "\n", std::to_string(10 * mb) + "\n",
         "inactive_file " + std::to_string(20 * mb) + "\n", true, 64, 64, 0},
        {std::to_string(64 * mb) + "\n", std::to_string(70 * mb) + "\n", "", false, 0, 64, 70}, // over the limit
        {"9223372036854771712\n", "4096\n", "", false, 8796093022206, 8796093022207, 1}, // v1 without a limit
        {"", "1\n", "", true, std::nullopt, std::nullopt, std::nullopt},
        {"12abc\n", "1\n", "", true, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.limit + "] [" + c.usage + "] [" + c.stat + "]");
        const std::optional<MemoryRoom> found = control_group_room(c.limit, c.usage, c.stat, c.unified, "/g");
        ASSERT_EQ(found.has_value(), c.megabytes.has_value());
        if (found) {
            EXPECT_EQ(found->bound, MemoryBound::control_group);
            EXPECT_EQ(found->megabytes, c.megabytes);
            EXPECT_EQ(found->limit_megabytes, c.limit_megabytes);
            EXPECT_EQ(found->used_megabytes, c.used_megabytes);
            EXPECT_EQ(found->control_group, "/g");
        }
    }
}

TEST(MemoryRooms, AddressSpaceLimitLessWhatIsMapped)
{
    EXPECT_EQ(address_space_room(no_limit, "VmSize:\t 10240 kB\n"), std::nullopt);
    const std::optional<MemoryRoom> limited = address_space_room(300U << 20, "VmSize:\t   10241 kB\n");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->bound, MemoryBound::address_space);
    EXPECT_EQ(limited->limit_megabytes, 300U);
    EXPECT_EQ(limited->used_megabytes, 11U);
    EXPECT_EQ(limited->megabytes, 289U);
    EXPECT_EQ(address_space_room(8U << 20, "VmSize:\t   20480 kB\n")->megabytes, 0U);
}

// The fixture's process is in /box/job of a unified hierarchy mounted at
// /sys/fs/cgroup: job has no limit, box has 64 megabytes, 30 in use of
// which 6 are inactive file cache, and the root has no limit file.
TEST(MemoryRooms, ReadFromAFixtureTree)
{
    const SystemRoots roots{fixtures + "/proc", fixtures + "/sys"};
    std::string found;
    for (const MemoryRoom& room : memory_rooms(roots)) {
        if (room.bound != MemoryBound::address_space) { // this process's own limit, if it has one
            found += std::to_string(room.megabytes) + " " + std::to_string(room.limit_megabytes) + " "
                + std::to_string(room.used_megabytes) + " [" + room.control_group + "]\n";
        }
    }
    EXPECT_EQ(found,
              "12056 0 0 []\n" // MemAvailable: 12345678 kB
              "40 64 24 [/box]\n");
    EXPECT_EQ(tightest(memory_rooms(roots))->megabytes, 40U);

    // Without the files, no bound but the process's own address space.
    for (const MemoryRoom& room : memory_rooms({fixtures + "/none", fixtures + "/none"})) {
        EXPECT_EQ(room.bound, MemoryBound::address_space);
    }
}

} // namespace
