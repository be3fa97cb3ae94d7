// The memory the benchmarks may have, checked before anything runs so that
// a long run never fails half way; only memory_rooms reads files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/options.h"

// One bound on the memory a run may take: what the system has available,
// what a control group's limit leaves, or what the address-space limit
// leaves.
enum class MemoryBound { available, control_group, address_space };

struct MemoryRoom {
    MemoryBound bound = MemoryBound::available;
    std::uint64_t megabytes = 0; // what is left for the benchmarks
    std::uint64_t limit_megabytes = 0; // the limit itself, when there is one
    std::uint64_t used_megabytes = 0; // what counts against the limit already
    std::string control_group; // the group's path, for a control group's bound
};

// The line that refuses a working set larger than the room; empty when it
// fits. Assumes the values are in range.
std::string memory_shortfall_message(const Options& options, const MemoryRoom& room);

// The room with the fewest megabytes; nothing when there is no bound.
std::optional<MemoryRoom> tightest(const std::vector<MemoryRoom>& rooms);

// The number of a "Name:   value" line of /proc/meminfo or /proc/self/status
// (the kernel counts those in kB), or of a "name value" line of memory.stat.
std::optional<std::uint64_t> field_value(std::string_view text, std::string_view name);

// MemAvailable of a meminfo text; nothing when the kernel does not give it.
std::optional<MemoryRoom> available_room(std::string_view meminfo);

// A control group's limit less what it uses; nothing for "max" (no limit)
// or a text that is not a number. The page cache the kernel could drop at
// once (the inactive file pages of memory.stat) does not count as used.
std::optional<MemoryRoom> control_group_room(std::string_view limit, std::string_view usage, std::string_view stat,
                                             bool unified, const std::string& control_group);

// One level of the process's control groups: the directory that holds its
// memory files and its path in the hierarchy.
struct ControlGroupLevel {
    std::string directory;
    std::string path;
    bool unified = false; // cgroup v2 file names, else v1
};

// The process's own memory control groups, from /proc/self/cgroup and
// /proc/self/mountinfo texts, and every group above them up to the root of
// the mounted hierarchy: the unified (v2) hierarchy first, then the v1
// memory one. A hierarchy that is not mounted where its group can be
// reached gives nothing.
std::vector<ControlGroupLevel> control_group_levels(std::string_view proc_cgroup, std::string_view mountinfo);

// The address-space limit (in bytes, no_limit for none) less the VmSize of
// a /proc/self/status text.
inline constexpr std::uint64_t no_limit = ~std::uint64_t{0};
std::optional<MemoryRoom> address_space_room(std::uint64_t limit_bytes, std::string_view status);

// Every bound that holds for this process now, read from /proc, the
// control group files and getrlimit. Files that cannot be read give no
// bound.
std::vector<MemoryRoom> memory_rooms();
