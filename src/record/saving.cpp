// Putting a run's files in place with no-replace renames, and tidying what
// killed recordings left. It removes only pending files of the recorder's
// own naming whose writer is provably gone, and files it has just put there.
#include "record/saving.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"
#include "support/pending_file.h"
#include "support/text.h"

namespace {

// Past this many taken numbers the directory is being filled faster than
// runs end; the run is not saved rather than searched for further.
constexpr std::uint32_t most_numbers_tried = 1000;

bool exists(const std::string& path)
{
    struct stat facts { };
    return lstat(path.c_str(), &facts) == 0;
}

Failure cannot_write(const std::string& path, int error)
{
    return {"cannot write " + path + ": " + std::strerror(error)};
}

// Writes the machine file under its pending name; its failure otherwise.
Outcome write_machine_file(PendingFile& machine, const std::string& text)
{
    int error = write_all(machine.fd, text);
    const int closing = close_pending(machine);
    error = error != 0 ? error : closing;
    if (error != 0) {
        Failure failure = cannot_write(machine.final_path, error);
        discard_pending(machine);
        return failure;
    }
    return std::nullopt;
}

// Whether `text` is all decimal digits, and not empty.
bool is_number(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id of a pending file of `base` (the last part of NAME):
// "BASE-K.txt.PID.partial" or "BASE-K.machine.PID.partial"; 0 for any
// other name.
pid_t pending_owner(std::string_view entry, std::string_view base)
{
    constexpr std::string_view partial = ".partial";
    if (!entry.starts_with(base) || entry.size() <= base.size() || entry[base.size()] != '-'
        || !entry.ends_with(partial)) {
        return 0;
    }
    entry.remove_prefix(base.size() + 1);
    entry.remove_suffix(partial.size());
    const std::size_t pid_dot = entry.rfind('.');
    if (pid_dot == std::string_view::npos) {
        return 0;
    }
    const std::optional<pid_t> pid = whole_number_of<pid_t>(entry.substr(pid_dot + 1));
    std::string_view saved = entry.substr(0, pid_dot);
    const bool known = saved.ends_with(".txt") || saved.ends_with(".machine");
    saved = saved.substr(0, saved.rfind('.'));
    if (!pid || *pid <= 0 || !known || !is_number(saved) || !is_number(entry.substr(pid_dot + 1))) {
        return 0;
    }
    return *pid;
}

// Whether the writer of a pending file is gone: its process no longer
// exists, and no process holds the lock every writer takes on the file
// (a process of the same number in another namespace, or on another
// machine sharing the directory, still holds it). 0 when gone, EBUSY when
// a writer may be there, or the errno that keeps it from being known.
int writer_gone(const std::string& path, pid_t pid)
{
    if (kill(pid, 0) == 0 || errno != ESRCH) {
        return EBUSY;
    }
    return pending_lock_free(path);
}

} // namespace

Result<SavedPlace> save_run(const std::string& name, std::uint32_t first_number, PendingFile& output,
                            const std::string& machine_text, bool replace)
{
    // A machine file that cannot be made costs the run its machine file, not
    // the run.
    Result<PendingFile> created = create_pending(saved_machine_path(name, first_number));
    PendingFile machine = created.value.value_or(PendingFile{});
    const Outcome machine_failure
        = created.value ? write_machine_file(machine, machine_text) : Outcome{created.failure};
    if (const int error = close_pending(output); error != 0) {
        discard_pending(machine);
        Failure failure = cannot_write(output.final_path, error);
        discard_pending(output);
        return {std::nullopt, failure};
    }
    const Replacing replacing = replace ? Replacing::allowed : Replacing::refused;
    for (std::uint32_t number = first_number; number - first_number < most_numbers_tried; ++number) {
        SavedPlace place{number, saved_output_path(name, number), saved_machine_path(name, number), machine_failure};
        // The machine file first: without it, a run only takes a number
        // whose machine file is free too, so no stale one stands beside it.
        int error = 0;
        if (!machine_failure) {
            error = commit_pending(machine, place.machine_path, replacing);
        } else if (!replace && exists(place.machine_path)) {
            error = EEXIST;
        }
        std::string failed_path = place.machine_path;
        if (error == 0) {
            error = commit_pending(output, place.output_path, replacing);
            failed_path = place.output_path;
            if (error != 0 && !machine_failure) {
                // Ours, put there a moment ago: back under its pending name.
                (void)take_back_pending(machine, place.machine_path);
            }
        }
        if (error == 0) {
            return {std::move(place), {}};
        }
        if (error != EEXIST) {
            discard_pending(machine);
            discard_pending(output);
            return {std::nullopt, cannot_write(failed_path, error)};
        }
    }
    discard_pending(machine);
    discard_pending(output);
    return {std::nullopt,
            {"cannot save the run: " + saved_output_path(name, first_number) + " to "
             + saved_output_path(name, first_number + most_numbers_tried - 1) + " are all taken"}};
}

std::string first_unreplaceable_saved_file(const std::string& name, std::uint32_t runs)
{
    for (std::uint32_t run = 1; run <= runs; ++run) {
        for (const std::string& path : {saved_output_path(name, run), saved_machine_path(name, run)}) {
            struct stat facts { };
            if (lstat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) {
                return path;
            }
        }
    }
    return "";
}

Leftovers remove_leftovers(const std::string& name)
{
    Leftovers leftovers;
    const std::size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return leftovers;
    }
    const std::string prefix = slash == std::string::npos ? "" : directory;
    while (const dirent* entry = readdir(listing)) {
        const pid_t pid = pending_owner(entry->d_name, base);
        const std::string path = prefix + entry->d_name;
        if (pid == 0 || pid == getpid()) {
            continue;
        }
        const int gone = writer_gone(path, pid);
        if (gone == EBUSY) {
            continue;
        }
        if (gone != 0) {
            leftovers.kept.push_back(path + ": " + std::strerror(gone));
        } else if (unlink(path.c_str()) == 0) {
            leftovers.removed.push_back(path);
        } else {
            leftovers.kept.push_back(path + ": " + std::strerror(errno));
        }
    }
    closedir(listing);
    return leftovers;
}
