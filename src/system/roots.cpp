// Placing the system's absolute paths under the roots in use. Pure.
#include "system/roots.h"

#include <string_view>

namespace {

bool lies_in(const std::string& path, std::string_view dir)
{
    return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

} // namespace

std::string under_roots(const SystemRoots& roots, const std::string& path)
{
    if (lies_in(path, "/proc")) {
        return roots.proc_dir + path.substr(5);
    }
    if (lies_in(path, "/sys")) {
        return roots.sys_dir + path.substr(4);
    }
    return path;
}
