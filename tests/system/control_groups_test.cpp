// Finding the process's memory control groups in its /proc/self/cgroup and
// mountinfo texts: v1 and v2, containers, escapes and what cannot be read.
#include <string>

#include <gtest/gtest.h>

#include "system/control_groups.h"

namespace {

// Flattens a walk into one line per level, so a single string comparison checks the number of
// levels, their order and every field. An empty vector gives "", which is what the rows that find
// no group expect.
std::string levels_text(const std::vector<ControlGroupLevel>& levels)
{
    std::string text;
    for (const ControlGroupLevel& level : levels) {
        // The parentheses matter: without them the conditional would take in the rest of the sum,
        // and a v2 level would lose its directory and path.
        text += (level.unified ? "v2 " : "v1 ") + level.directory + " " + level.path + "\n";
    }
    return text;
}

// Each walk starts at the process's own group and drops one path component per level until the
// mount's root. With /docker/abc mounted as the root, /docker/abc/inner becomes
// /sys/fs/cgroup/inner, and the walk ends at /docker/abc, not at /.
TEST(ControlGroupLevels, WalkFromTheOwnGroupUpToTheMountedRoot)
{
    const std::string v2_mount = "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    // These lines carry none, one or two optional fields before the lone "-", so the filesystem
    // type has no fixed column. Only the last has the memory option.
    const std::string v1_mounts
        = "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
          "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
          "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:9 master:2 - cgroup cgroup rw,memory\n";
    // The three paths differ, so the result shows which line was used.
    const std::string v1_cgroup = "5:cpu,cpuacct:/a\n4:memory:/box/job\n0::/\n";
    const struct {
        const char* what;
        // In levels, v2 comes before v1, even where the 0:: line is last.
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
         "36 32 0:33 / /mnt/m rw - cgroup none rw,cpuset,memory\n",
         "v1 /mnt/m/x /x\n"
         "v1 /mnt/m /\n"},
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
         "v2 /mnt/with blank/g /g\n"
         "v2 /mnt/with blank /\n"},
        {"no hierarchy mounted", "0::/g\n4:memory:/g\n", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", ""},
        {"no memory controller in v1", "4:cpu:/g\n", v1_mounts, ""},
        {"nothing to read", "", "", ""},
        {"a cut line", "0:", v2_mount, ""},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the remaining rows run after a mismatch.
        EXPECT_EQ(levels_text(control_group_levels(c.proc_cgroup, c.mountinfo)), c.levels) << c.what;
    }
}

} // namespace
