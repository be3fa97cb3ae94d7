// Reading the bounds on the memory this process may take. Reads files under
// the roots it is given and calls getrlimit; it never changes a setting.
#include "system/memory.h"

#include <algorithm>
#include <cinttypes>
#include <sys/resource.h>

#include "support/files.h"
#include "support/text.h"
#include "system/control_groups.h"

namespace {

// A file that holds one number and a line end, as the control group files do.
std::optional<std::uint64_t> whole_number(std::string_view text)
{
    // The line end must go first, since the check below accepts digits alone. That check is what
    // turns the "max" of an unlimited v2 group into nothing.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return leading_number(text);
}

std::uint64_t megabytes_rounded_down(std::uint64_t bytes)
{
    return bytes >> 20;
}
// The mask keeps the remainder below one megabyte (2^20 bytes): 1048576 bytes give 1 and 1048577
// give 2. Rounding after the shift cannot overflow, as adding to the bytes first could.
std::uint64_t megabytes_rounded_up(std::uint64_t bytes)
{
    return (bytes >> 20) + ((bytes & 0xfffff) != 0 ? 1 : 0);
}

// The room under a limit, in whole megabytes: the limit rounded down, what
// is used rounded up, so that the room is never more than there is.
MemoryRoom room_under(MemoryBound bound, std::uint64_t limit_bytes, std::uint64_t used_bytes)
{
    MemoryRoom room;
    room.bound = bound;
    room.limit_megabytes = megabytes_rounded_down(limit_bytes);
    room.used_megabytes = megabytes_rounded_up(used_bytes);
    // The values are unsigned, so use at or beyond the limit must be caught before subtracting, or
    // the room would wrap to a huge number. A limit of 100.5 megabytes with 20.2 used gives 100 -
    // 21 = 79.
    room.megabytes = room.limit_megabytes > room.used_megabytes ? room.limit_megabytes - room.used_megabytes : 0;
    return room;
}

std::optional<std::string> text_of(const std::string& path)
{
    return read_whole_file(path).value;
}

} // namespace

// On a tie the earlier room stays, so for a list from memory_rooms the system's available memory
// is named before a control group, and that before the address space. An empty list gives nothing.
std::optional<MemoryRoom> tightest(const std::vector<MemoryRoom>& rooms)
{
    std::optional<MemoryRoom> smallest;
    for (const MemoryRoom& room : rooms) {
        if (!smallest || room.megabytes < smallest->megabytes) {
            smallest = room;
        }
    }
    return smallest;
}

// Handles both "Name: value" as in meminfo and "name value" as in memory.stat. The name must start
// the line, so "inactive_file" does not match "total_inactive_file". The first matching line with
// a readable number wins.
std::optional<std::uint64_t> field_value(std::string_view text, std::string_view name)
{
    std::optional<std::uint64_t> value;
    for_each_line(text, [&](std::string_view line) {
        if (value || line.substr(0, name.size()) != name) {
            return;
        }
        std::string_view rest = line.substr(name.size());
        if (!rest.empty() && rest[0] == ':') {
            rest.remove_prefix(1);
        } else if (rest.empty() || rest[0] != ' ') {
            return; // a longer name that begins with this one
        }
        value = leading_number(rest);
    });
    return value;
}

std::optional<MemoryRoom> available_room(std::string_view meminfo)
{
    const std::optional<std::uint64_t> kilobytes = field_value(meminfo, "MemAvailable");
    if (!kilobytes) {
        return std::nullopt;
    }
    MemoryRoom room;
    room.bound = MemoryBound::available;
    // meminfo counts in units of 1024 bytes, so dividing by 1024 gives megabytes, rounded down as
    // in room_under.
    room.megabytes = *kilobytes / 1024;
    return room;
}

std::optional<std::uint64_t> total_memory_megabytes(std::string_view meminfo)
{
    const std::optional<std::uint64_t> kilobytes = field_value(meminfo, "MemTotal");
    return kilobytes ? std::optional(*kilobytes / 1024) : std::nullopt;
}

std::optional<MemoryRoom> control_group_room(std::string_view limit, std::string_view usage, std::string_view stat,
                                             bool unified, const std::string& control_group)
{
    const std::optional<std::uint64_t> limit_bytes = whole_number(limit);
    const std::optional<std::uint64_t> usage_bytes = whole_number(usage);
    if (!limit_bytes || !usage_bytes) {
        return std::nullopt; // "max", or nothing readable
    }
    // v1 counts the cache of the groups below in total_inactive_file; v2's
    // inactive_file already covers them.
    const std::uint64_t inactive = field_value(stat, unified ? "inactive_file" : "total_inactive_file").value_or(0);
    // Usage includes file cache, and its inactive part can be reclaimed, so it is not held against
    // the room. Usage and stat are read at different moments, so inactive may exceed usage; the
    // min makes that 0 used instead of wrapping.
    const std::uint64_t used_bytes = *usage_bytes - std::min(inactive, *usage_bytes);
    MemoryRoom room = room_under(MemoryBound::control_group, *limit_bytes, used_bytes);
    room.control_group = control_group;
    return room;
}

std::optional<MemoryRoom> address_space_room(std::uint64_t limit_bytes, std::string_view status)
{
    if (limit_bytes == no_limit) {
        return std::nullopt;
    }
    // When the status text is missing or lacks VmSize, nothing counts as mapped and the room is
    // the whole limit.
    const std::uint64_t mapped_kilobytes = field_value(status, "VmSize").value_or(0);
    return room_under(MemoryBound::address_space, limit_bytes, mapped_kilobytes * 1024);
}

// Each source that cannot be read, or that sets no limit, adds no room, so the list may be empty.
// The rooms are alternatives that hold at once: tightest picks the one that binds, and they must
// not be summed.
std::vector<MemoryRoom> memory_rooms(const SystemRoots& roots)
{
    std::vector<MemoryRoom> rooms;
    if (const auto meminfo = text_of(roots.proc_dir + "/meminfo")) {
        if (const auto room = available_room(*meminfo)) {
            rooms.push_back(*room);
        }
    }

    const auto proc_cgroup = text_of(roots.proc_dir + "/self/cgroup");
    const auto mountinfo = text_of(roots.proc_dir + "/self/mountinfo");
    if (proc_cgroup && mountinfo) {
        // A limit on a group also binds the groups below it, so every level up to the mount's root
        // is looked at; a parent may leave less room than the process's own group.
        for (const ControlGroupLevel& level : control_group_levels(*proc_cgroup, *mountinfo)) {
            const std::string files = under_roots(roots, level.directory) + "/memory.";
            const auto limit = text_of(files + (level.unified ? "max" : "limit_in_bytes"));
            const auto usage = text_of(files + (level.unified ? "current" : "usage_in_bytes"));
            const auto stat = text_of(files + "stat");
            // A missing stat file does not drop the level: no cache is subtracted, which can only
            // make the room smaller.
            if (limit && usage) {
                if (const auto room
                    = control_group_room(*limit, *usage, stat.value_or(""), level.unified, level.path)) {
                    rooms.push_back(*room);
                }
            }
        }
    }

    rlimit address_space{};
    if (getrlimit(RLIMIT_AS, &address_space) == 0) {
        // The soft limit is the one the kernel enforces. The platform's value for unlimited is
        // translated to no_limit, the one address_space_room tests for.
        const std::uint64_t limit_bytes = address_space.rlim_cur == RLIM_INFINITY ? no_limit : address_space.rlim_cur;
        if (const auto room = address_space_room(limit_bytes, text_of(roots.proc_dir + "/self/status").value_or(""))) {
            rooms.push_back(*room);
        }
    }
    return rooms;
}

std::string room_bound_words(const MemoryRoom& room)
{
    switch (room.bound) {
    case MemoryBound::available: return "the system has available";
    case MemoryBound::control_group:
        return format("left under the memory limit of control group %s (%" PRIu64 " megabytes, %" PRIu64 " in use)",
                      room.control_group.c_str(), room.limit_megabytes, room.used_megabytes);
    case MemoryBound::address_space:
        return format("left under the address-space limit (%" PRIu64 " megabytes, %" PRIu64 " already mapped)",
                      room.limit_megabytes, room.used_megabytes);
    }
    // Reached only if the bound holds none of the values listed above.
    return {};
}
