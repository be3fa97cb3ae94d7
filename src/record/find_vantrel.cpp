// Finding the vantrel to run: the one named, the one beside vantrel-record,
// or the first on PATH. It never starts a program.
#include "record/find_vantrel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "record/child.h"
#include "record/messages.h"

namespace {

// Why `path` cannot be a vantrel to run: a FIFO or a device would hang or
// be read without end when its build facts are read; empty for a program.
std::string not_a_program(const std::string& path)
{
    struct stat facts { };
    if (stat(path.c_str(), &facts) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(facts.st_mode)) {
        return say(Said::not_a_regular_file);
    }
    return access(path.c_str(), X_OK) == 0 ? "" : std::strerror(errno);
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) == nullptr ? "" : resolved;
}

} // namespace

Result<Vantrel> find_vantrel(const std::string& requested)
{
    return find_program(Program::vantrel, requested);
}

Result<Vantrel> find_program(Program program, const std::string& requested)
{
    const std::string file_name(program_file_name(program));
    const std::string own_dir = own_directory();
    const std::string beside = own_dir.empty() ? "" : own_dir + "/" + file_name;
    Vantrel vantrel;
    if (!requested.empty()) {
        vantrel.path = find_on_path(requested);
        const std::string reason = vantrel.path.empty() ? say(Said::not_on_path) : not_a_program(vantrel.path);
        if (!reason.empty()) {
            return {std::nullopt, {say(Said::cannot_run_vantrel, {requested, reason}), vantrel_missing}};
        }
    } else if (!beside.empty() && access(beside.c_str(), X_OK) == 0) {
        vantrel.path = beside;
    } else {
        vantrel.path = find_on_path(file_name);
        if (vantrel.path.empty()) {
            const std::string message = program == Program::vantrel
                ? say(Said::cannot_find_vantrel, {own_dir})
                : say(Said::cannot_find_program, {file_name, own_dir, std::string(program_path_option(program))});
            return {std::nullopt, {message, vantrel_missing}};
        }
    }
    const std::string resolved = real_path(vantrel.path);
    vantrel.this_build = !resolved.empty() && !beside.empty() && resolved == real_path(beside);
    vantrel.build = read_build_facts(vantrel.path);
    return {vantrel, {}};
}
