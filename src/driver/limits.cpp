// The memory the benchmarks may have, checked before anything runs so that
// a long run never fails half way; only memory_rooms reads files.
#include "driver/limits.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <sys/resource.h>

#include "format/ranges.h"

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

// A decimal number at the start of `text` after blanks; nothing when there
// are no digits or the number does not fit in 64 bits.
std::optional<std::uint64_t> leading_number(std::string_view text)
{
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos || !is_digit(text[at])) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (number > (no_limit - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

// A file that holds one number and a line end, as the control group files do.
std::optional<std::uint64_t> whole_number(std::string_view text)
{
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
    room.megabytes = room.limit_megabytes > room.used_megabytes ? room.limit_megabytes - room.used_megabytes : 0;
    return room;
}

// The kernel escapes blanks, tabs, newlines and backslashes in mountinfo
// paths as three octal digits (\040 for a blank).
std::string unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t at = 0; at < field.size(); ++at) {
        const bool octal = at + 3 < field.size() && field[at] == '\\' && is_octal(field[at + 1])
            && is_octal(field[at + 2]) && is_octal(field[at + 3]);
        if (octal) {
            text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 + (field[at + 3] - '0'));
            at += 3;
        } else {
            text += field[at];
        }
    }
    return text;
}

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string_view::npos) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Calls `each` with every line of `text`, without its line end.
template <typename Each>
void for_each_line(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        each(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

bool has_word(std::string_view list, std::string_view word)
{
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        if (list.substr(at, end - at) == word) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The process's path in a hierarchy: the "0::" line for the unified one,
// the line whose controllers include memory for v1.
std::optional<std::string> own_path(std::string_view proc_cgroup, bool unified)
{
    std::optional<std::string> path;
    for_each_line(proc_cgroup, [&](std::string_view line) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (path || second == std::string_view::npos) {
            return;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const bool wanted
            = unified ? line.substr(0, first) == "0" && controllers.empty() : has_word(controllers, "memory");
        if (wanted) {
            path = std::string(line.substr(second + 1));
        }
    });
    return path;
}

struct Mount {
    std::string root; // the group the mount shows, in the hierarchy
    std::string point; // where it is mounted
};

// The first mount of the hierarchy: fields 4 and 5 of a mountinfo line,
// the file system type after the "-" that ends the optional fields.
std::optional<Mount> mount_of(std::string_view mountinfo, bool unified)
{
    std::optional<Mount> found;
    for_each_line(mountinfo, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        std::size_t dash = 6;
        while (dash < words.size() && words[dash] != "-") {
            ++dash;
        }
        if (found || words.size() < dash + 4) {
            return;
        }
        const std::string_view type = words[dash + 1];
        const bool wanted = unified ? type == "cgroup2" : type == "cgroup" && has_word(words[dash + 3], "memory");
        if (wanted) {
            found = Mount{unescaped(words[3]), unescaped(words[4])};
        }
    });
    return found;
}

// The levels from the process's group up to the mount's root.
void add_levels(std::string_view proc_cgroup, std::string_view mountinfo, bool unified,
                std::vector<ControlGroupLevel>& levels)
{
    const std::optional<std::string> path = own_path(proc_cgroup, unified);
    const std::optional<Mount> mount = mount_of(mountinfo, unified);
    if (!path || !mount || path->empty() || (*path)[0] != '/') {
        return;
    }
    // Below the mount's root, the group's directory is the mount point plus
    // the rest of its path; a group outside what is mounted cannot be read.
    const std::string root = mount->root == "/" ? "" : mount->root;
    if (path->compare(0, root.size(), root) != 0 || (path->size() > root.size() && (*path)[root.size()] != '/')) {
        return;
    }
    std::string below = path->substr(root.size());
    if (below == "/") {
        below.clear();
    }
    while (true) {
        const std::string in_hierarchy = root + below;
        levels.push_back({mount->point + below, in_hierarchy.empty() ? "/" : in_hierarchy, unified});
        if (below.empty()) {
            break;
        }
        below.erase(below.rfind('/'));
    }
}

std::optional<std::string> read_text(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::string memory_shortfall_message(const Options& options, const MemoryRoom& room)
{
    const auto m = static_cast<std::uint64_t>(options.megabytes_per_array);
    for (const Benchmark benchmark : chosen_benchmarks(options)) {
        const std::uint64_t arrays = limits_of(benchmark).arrays_held;
        if (arrays * m <= room.megabytes) {
            continue;
        }
        const std::string needs = format("vantrel: %s needs %" PRIu64 " megabytes (%" PRIu64 " x %" PRIu64
                                         "), more than the %" PRIu64 " megabytes ",
                                         benchmark_name(benchmark), arrays * m, arrays, m, room.megabytes);
        switch (room.bound) {
        case MemoryBound::available: return needs + "the system has available";
        case MemoryBound::control_group:
            return needs
                + format("left under the memory limit of control group %s (%" PRIu64 " megabytes, %" PRIu64 " in use)",
                         room.control_group.c_str(), room.limit_megabytes, room.used_megabytes);
        case MemoryBound::address_space:
            return needs
                + format("left under the address-space limit (%" PRIu64 " megabytes, %" PRIu64 " already mapped)",
                         room.limit_megabytes, room.used_megabytes);
        }
    }
    return {};
}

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
    room.megabytes = *kilobytes / 1024;
    return room;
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
    const std::uint64_t used_bytes = *usage_bytes - std::min(inactive, *usage_bytes);
    MemoryRoom room = room_under(MemoryBound::control_group, *limit_bytes, used_bytes);
    room.control_group = control_group;
    return room;
}

std::vector<ControlGroupLevel> control_group_levels(std::string_view proc_cgroup, std::string_view mountinfo)
{
    std::vector<ControlGroupLevel> levels;
    add_levels(proc_cgroup, mountinfo, true, levels);
    add_levels(proc_cgroup, mountinfo, false, levels);
    return levels;
}

std::optional<MemoryRoom> address_space_room(std::uint64_t limit_bytes, std::string_view status)
{
    if (limit_bytes == no_limit) {
        return std::nullopt;
    }
    const std::uint64_t mapped_kilobytes = field_value(status, "VmSize").value_or(0);
    return room_under(MemoryBound::address_space, limit_bytes, mapped_kilobytes * 1024);
}

std::vector<MemoryRoom> memory_rooms()
{
    std::vector<MemoryRoom> rooms;
    if (const auto meminfo = read_text("/proc/meminfo")) {
        if (const auto room = available_room(*meminfo)) {
            rooms.push_back(*room);
        }
    }

    const auto proc_cgroup = read_text("/proc/self/cgroup");
    const auto mountinfo = read_text("/proc/self/mountinfo");
    if (proc_cgroup && mountinfo) {
        for (const ControlGroupLevel& level : control_group_levels(*proc_cgroup, *mountinfo)) {
            const std::string files = level.directory + "/memory.";
            const auto limit = read_text(files + (level.unified ? "max" : "limit_in_bytes"));
            const auto usage = read_text(files + (level.unified ? "current" : "usage_in_bytes"));
            const auto stat = read_text(files + "stat");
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
        const std::uint64_t limit_bytes = address_space.rlim_cur == RLIM_INFINITY ? no_limit : address_space.rlim_cur;
        if (const auto room = address_space_room(limit_bytes, read_text("/proc/self/status").value_or(""))) {
            rooms.push_back(*room);
        }
    }
    return rooms;
}
