// Finding the process's control groups in the texts the kernel
// writes about it. Pure: it reads no file itself.
#include "system/control_groups.h"

#include <optional>

#include "support/text.h"

namespace {

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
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

// The process's path in a hierarchy: the "0::" line for the unified one,
// the line whose controllers include the controller for v1.
std::optional<std::string> own_path(std::string_view proc_cgroup, bool unified, std::string_view controller)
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
            = unified ? line.substr(0, first) == "0" && controllers.empty() : has_item(controllers, controller);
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
std::optional<Mount> mount_of(std::string_view mountinfo, bool unified, std::string_view controller)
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
        const bool wanted = unified ? type == "cgroup2" : type == "cgroup" && has_item(words[dash + 3], controller);
        if (wanted) {
            found = Mount{unescaped(words[3]), unescaped(words[4])};
        }
    });
    return found;
}

// The levels from the process's group up to the mount's root.
void add_levels(std::string_view proc_cgroup, std::string_view mountinfo, bool unified, std::string_view controller,
                std::vector<ControlGroupLevel>& levels)
{
    const std::optional<std::string> path = own_path(proc_cgroup, unified, controller);
    const std::optional<Mount> mount = mount_of(mountinfo, unified, controller);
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

} // namespace

std::vector<ControlGroupLevel> control_group_levels(std::string_view proc_cgroup, std::string_view mountinfo,
                                                    std::string_view controller)
{
    std::vector<ControlGroupLevel> levels;
    add_levels(proc_cgroup, mountinfo, true, controller, levels);
    add_levels(proc_cgroup, mountinfo, false, controller, levels);
    return levels;
}
