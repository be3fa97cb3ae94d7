// The values each benchmark can take, the memory it needs, and the bounds on
// that memory read from texts as the kernel writes them.
#include <string>

#include <gtest/gtest.h>

#include "driver/limits.h"
#include "format/ranges.h"

namespace {

Options chosen(const char* letters, std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    Options options;
    options.megabytes_per_array = megabytes_per_array;
    options.gigabytes_per_pass = gigabytes_per_pass;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        options.fix_sweep |= *letter == 'i';
        options.real_sweep |= *letter == 'f';
        options.fix_flow |= *letter == 'e';
        options.real_flow |= *letter == 'p';
    }
    return options;
}

TEST(OutOfRange, NamesTheOptionTheValueAndTheRange)
{
    const struct {
        const char* letters;
        std::int32_t m, g;
        std::string message;
    } cases[] = {
        {"i", 0, 0, ""},
        {"i", 4095, 4095, ""},
        {"f", 4096, 4, "vantrel: -m 4096 is outside the range of REALsweep: 0 to 4095 megabytes per array"},
        {"i", 16, 4096, "vantrel: -g 4096 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"i", -1, 4, "vantrel: -m -1 is outside the range of FIXsweep: 0 to 4095 megabytes per array"},
        {"i", 16, -2147483647 - 1,
         "vantrel: -g -2147483648 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"e", 1, 1398101, ""},
        {"e", 0, 4, "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"p", 16, 1398102, "vantrel: -g 1398102 is outside the range of REALflow: 0 to 1398101 gigabytes per pass"},
        {"ie", 16, 5000, "vantrel: -g 5000 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"ie", 0, 4, "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"", 0, -5, ""}, // nothing chosen, nothing to refuse
    };
    for (const auto& c : cases) {
        EXPECT_EQ(out_of_range_message(chosen(c.letters, c.m, c.g)), c.message)
            << "-" << c.letters << " -m " << c.m << " -g " << c.g;
    }
}

TEST(OutOfRange, QuotesWhatWasTypedWhenItReadsAsAnotherNumber)
{
    const struct {
        const char* letters;
        const char* typed_m;
        std::int32_t m;
        const char* typed_g;
        std::int32_t g;
        std::string message;
    } cases[] = {
        {"i", "", 16, "99999999999999999999", 2147483647,
         "vantrel: -g 99999999999999999999 (read as 2147483647) is outside the range of FIXsweep: 0 to 4095 "
         "gigabytes per pass"},
        {"e", "0x10", 0, "", 4,
         "vantrel: -m 0x10 (read as 0) is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"i", "4096", 4096, "", 4, "vantrel: -m 4096 is outside the range of FIXsweep: 0 to 4095 megabytes per array"},
        {"i", "16", 16, "+5000", 5000,
         "vantrel: -g +5000 (read as 5000) is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        // Control bytes never reach the terminal as they were typed.
        {"p", "\t-1\x1b[2J", -1, "", 4,
         "vantrel: -m \\011-1\\033[2J (read as -1) is outside the range of REALflow: 1 to 4095 megabytes per array"},
    };
    for (const auto& c : cases) {
        Options options = chosen(c.letters, c.m, c.g);
        options.megabytes_text = c.typed_m;
        options.gigabytes_text = c.typed_g;
        EXPECT_EQ(out_of_range_message(options), c.message) << "-m [" << c.typed_m << "] -g [" << c.typed_g << "]";
    }
}

MemoryRoom room(MemoryBound bound, std::uint64_t megabytes, std::uint64_t limit = 0, std::uint64_t used = 0,
                const char* control_group = "")
{
    return {bound, megabytes, limit, used, control_group};
}

TEST(MemoryShortfall, CountsTheArraysHeldAtOnceAndNamesTheBound)
{
    const struct {
        const char* letters;
        std::int32_t m;
        MemoryRoom room;
        std::string message;
    } cases[] = {
        {"if", 1000, room(MemoryBound::available, 1000), ""},
        {"e", 1000, room(MemoryBound::available, 3000), ""},
        {"ip", 1000, room(MemoryBound::available, 2999),
         "vantrel: REALflow needs 3000 megabytes (3 x 1000), more than the 2999 megabytes the system has "
         "available"},
        {"i", 1000, room(MemoryBound::available, 999),
         "vantrel: FIXsweep needs 1000 megabytes (1 x 1000), more than the 999 megabytes the system has "
         "available"},
        {"ie", 32, room(MemoryBound::control_group, 40, 64, 24, "/box/job"),
         "vantrel: FIXflow needs 96 megabytes (3 x 32), more than the 40 megabytes left under the memory limit of "
         "control group /box/job (64 megabytes, 24 in use)"},
        {"f", 500, room(MemoryBound::address_space, 290, 300, 10),
         "vantrel: REALsweep needs 500 megabytes (1 x 500), more than the 290 megabytes left under the "
         "address-space limit (300 megabytes, 10 already mapped)"},
        {"p", 0, room(MemoryBound::address_space, 0, 8, 9), ""}, // nothing needed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memory_shortfall_message(chosen(c.letters, c.m, 4), c.room), c.message)
            << "-" << c.letters << " -m " << c.m;
    }
}

TEST(MemoryRooms, TheTightestBoundWins)
{
    EXPECT_EQ(tightest({}), std::nullopt);
    const std::optional<MemoryRoom> found = tightest({room(MemoryBound::available, 900),
                                                      room(MemoryBound::control_group, 40, 64, 24, "/a"),
                                                      room(MemoryBound::address_space, 290, 300, 10)});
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

std::string levels_text(const std::vector<ControlGroupLevel>& levels)
{
    std::string text;
    for (const ControlGroupLevel& level : levels) {
        text += (level.unified ? "v2 " : "v1 ") + level.directory + " " + level.path + "\n";
    }
    return text;
}

TEST(ControlGroupLevels, WalkFromTheOwnGroupUpToTheMountedRoot)
{
    const std::string v2_mount = "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string v1_mounts
        = "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
          "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
          "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:9 master:2 - cgroup cgroup rw,memory\n";
    const std::string v1_cgroup = "5:cpu,cpuacct:/a\n4:memory:/box/job\n0::/\n";
    const struct {
        const char* what;
        std::string proc_cgroup, mountinfo, levels;
    } cases[] = {
        {"v2", "0::/user.slice/job\n", v2_mount,
         "v2 /sys/fs/cgroup/user.slice/job /user.slice/job\n"
         "v2 /sys/fs/cgroup/user.slice /user.slice\n"
         "v2 /sys/fs/cgroup /\n"},
        {"v2 at its root", "0::/\n", v2_mount, "v2 /sys/fs/cgroup /\n"},
        {"v1 memory, and the v2 hierarchy mounted without it", v1_cgroup,
         v1_mounts + "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
         "v2 /sys/fs/cgroup/unified /\n"
         "v1 /sys/fs/cgroup/memory/box/job /box/job\n"
         "v1 /sys/fs/cgroup/memory/box /box\n"
         "v1 /sys/fs/cgroup/memory /\n"},
        {"v1 memory among other controllers", "3:cpuset,memory:/x\n",
         "36 32 0:33 / /mnt/m rw - cgroup none rw,cpuset,memory\n", "v1 /mnt/m/x /x\n" "v1 /mnt/m /\n"},
        // A container that sees its own group mounted as the root.
        {"a group mounted as the root", "0::/docker/abc/inner\n",
         "29 23 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
         "v2 /sys/fs/cgroup/inner /docker/abc/inner\n"
         "v2 /sys/fs/cgroup /docker/abc\n"},
        {"a group outside what is mounted", "0::/other\n",
         "29 23 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", ""},
        {"a group whose name only begins like the mounted one", "0::/docker/abcd\n",
         "29 23 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n", ""},
        {"a mount point with a blank", "0::/g\n", "29 23 0:26 / /mnt/with\\040blank rw - cgroup2 cgroup2 rw\n",
         "v2 /mnt/with blank/g /g\n" "v2 /mnt/with blank /\n"},
        {"no hierarchy mounted", "0::/g\n4:memory:/g\n", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", ""},
        {"no memory controller in v1", "4:cpu:/g\n", v1_mounts, ""},
        {"nothing to read", "", "", ""},
        {"a cut line", "0:", v2_mount, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levels_text(control_group_levels(c.proc_cgroup, c.mountinfo)), c.levels) << c.what;
    }
}

} // namespace
