// Where the system's own files are: /proc and /sys, or a tree of the same
// shape that a test hands in. Every reader of the system takes these roots.
#pragma once

#include <string>

struct SystemRoots {
    std::string proc_dir = "/proc";
    std::string sys_dir = "/sys";
};

// SYS/devices/system/cpu, where the kernel describes each CPU.
inline std::string cpu_dir(const SystemRoots& roots)
{
    return roots.sys_dir + "/devices/system/cpu";
}

// An absolute path as the running system names it (a mount point read from
// mountinfo, say), moved under the roots when it lies in /proc or /sys.
std::string under_roots(const SystemRoots& roots, const std::string& path);
