// The process's control groups (memory, cpuset), found from its
// /proc/self/cgroup and /proc/self/mountinfo texts. Pure: the caller reads
// the texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One level of the process's control groups: the directory that holds its
// files (memory.*, cpuset.*) and its path in the hierarchy.
struct ControlGroupLevel {
    std::string directory;
    std::string path;
    bool unified = false; // cgroup v2 file names, else v1
};

// The process's own control groups and every group above them up to the
// root of the mounted hierarchy: the unified (v2) hierarchy first, then the
// v1 one of `controller` ("memory", "cpuset"). A hierarchy that is not
// mounted where its group can be reached gives nothing.
std::vector<ControlGroupLevel> control_group_levels(std::string_view proc_cgroup, std::string_view mountinfo,
                                                    std::string_view controller = "memory");
