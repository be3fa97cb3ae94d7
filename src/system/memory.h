// The memory this process may take: what the system has available, what its
// control groups' limits leave and what its address-space limit leaves. Only
// memory_rooms reads files and asks the system; the rest is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/roots.h"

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

// The room with the fewest megabytes; nothing when there is no bound.
std::optional<MemoryRoom> tightest(const std::vector<MemoryRoom>& rooms);

// What bounds the room, as every refusal ends that quotes it after "more
// than the N megabytes ": "the system has available", or the limit with
// its figures.
std::string room_bound_words(const MemoryRoom& room);

// The number of a "Name:   value" line of /proc/meminfo or /proc/self/status
// (the kernel counts those in kB), or of a "name value" line of memory.stat.
std::optional<std::uint64_t> field_value(std::string_view text, std::string_view name);

// MemAvailable of a meminfo text; nothing when the kernel does not give it.
std::optional<MemoryRoom> available_room(std::string_view meminfo);

// MemTotal of a meminfo text in megabytes, rounded down.
std::optional<std::uint64_t> total_memory_megabytes(std::string_view meminfo);

// A control group's limit less what it uses; nothing for "max" (no limit)
// or a text that is not a number. The page cache the kernel could drop at
// once (the inactive file pages of memory.stat) does not count as used.
std::optional<MemoryRoom> control_group_room(std::string_view limit, std::string_view usage, std::string_view stat,
                                             bool unified, const std::string& control_group);

// The address-space limit (in bytes, no_limit for none) less the VmSize of
// a /proc/self/status text.
inline constexpr std::uint64_t no_limit = ~std::uint64_t{0};
std::optional<MemoryRoom> address_space_room(std::uint64_t limit_bytes, std::string_view status);

// Every bound that holds for this process now, read from the files under
// `roots` (meminfo, the control group files of the groups mountinfo shows)
// and getrlimit. Files that cannot be read give no bound.
std::vector<MemoryRoom> memory_rooms(const SystemRoots& roots);
