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
#include <utility>

#include "record/plan.h"
#include "support/files.h"
#include "support/pending_file.h"
#include "support/text.h"

namespace {

// Past this many taken numbers the directory is being filled faster than
// runs end; the run is not saved rather than searched for further.
constexpr std::uint32_t most_numbers_tried = 1000;

constexpr std::string_view partial_suffix = ".partial";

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

// Whether `text` is a number as the recorder writes one: decimal digits,
// not empty, and no leading zero ("07" is no run number or process id of ours).
bool is_number(std::string_view text)
{
    return !text.empty() && text.front() != '0' && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id of a pending file of `base` (the last part of NAME):
// "BASE-K.txt.PID.partial" or "BASE-K.machine.PID.partial"; 0 for any
// other name.
pid_t pending_owner(std::string_view entry, std::string_view base)
{
    constexpr std::string_view partial = partial_suffix;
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
    // Our own number on a file we hold no lock on (this recorder is not
    // writing yet): a recording of the same number before us, as a
    // recorder that is process 1 of a container is each time it runs.
    if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH)) {
        return EBUSY;
    }
    return pending_lock_free(path);
}

bool is_regular_file(const std::string& path)
{
    struct stat facts { };
    return lstat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

// Whether the stale pending output at `pending`, of the run saved as
// `output_path` beside `machine_path`, is a finished run whose recorder was
// killed between its two renames: its machine file stands in place, written
// after the output's last byte, the output's own name is free, and it holds
// a result line. Then it is put in place rather than thrown away.
bool salvageable(const std::string& pending, const std::string& output_path, const std::string& machine_path)
{
    struct stat output_facts { };
    struct stat machine_facts { };
    if (lstat(pending.c_str(), &output_facts) != 0 || lstat(machine_path.c_str(), &machine_facts) != 0
        || !S_ISREG(machine_facts.st_mode) || exists(output_path)) {
        return false;
    }
    const auto ns = [](const timespec& time) { return std::pair{time.tv_sec, time.tv_nsec}; };
    if (ns(machine_facts.st_mtim) < ns(output_facts.st_mtim)) {
        return false;
    }
    const Result<std::string> text = read_regular_file(pending, most_file_bytes);
    std::string unfinished;
    return text.value && take_result_lines(unfinished, *text.value) > 0;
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
            // Both in place: only now may the locks go.
            release_pending(machine);
            release_pending(output);
            return {std::move(place), {}};
        }
        // A directory made at the name during the run cannot be replaced,
        // even when replacing: the run takes the next number instead.
        if (error == EISDIR || error == ENOTEMPTY) {
            error = EEXIST;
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
        const std::string entry_name = entry->d_name;
        const pid_t pid = pending_owner(entry_name, base);
        const std::string path = prefix + entry_name;
        // Only a regular file is ever one of ours: a FIFO or a directory of
        // the same name is someone else's.
        if (pid == 0 || !is_regular_file(path)) {
            continue;
        }
        const int gone = writer_gone(path, pid);
        if (gone == EBUSY) {
            continue;
        }
        // "BASE-K.txt.PID.partial": the run is BASE-K.txt beside BASE-K.machine.
        const std::string saved_path = path.substr(0, path.rfind('.', path.size() - partial_suffix.size() - 1));
        const bool output = saved_path.ends_with(".txt");
        const std::string machine_path = saved_path.substr(0, saved_path.size() - 4) + ".machine";
        if (gone != 0) {
            leftovers.kept.push_back(path + ": " + std::strerror(gone));
        } else if (output && salvageable(path, saved_path, machine_path)
                   && rename_without_replacing(path, saved_path) == 0) {
            leftovers.recovered.push_back(saved_path);
        } else if (unlink(path.c_str()) == 0) {
            leftovers.removed.push_back(path);
        } else {
            leftovers.kept.push_back(path + ": " + std::strerror(errno));
        }
    }
    closedir(listing);
    return leftovers;
}
