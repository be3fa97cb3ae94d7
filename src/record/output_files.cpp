// Naming the saved files and creating their temporary ones. It removes only
// a temporary file of its own, and never renames anything.
#include "record/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string saved_output_path(const std::string& name, std::uint32_t run)
{
    return name + "-" + std::to_string(run) + ".txt";
}

std::string saved_machine_path(const std::string& name, std::uint32_t run)
{
    return name + "-" + std::to_string(run) + ".machine";
}

std::string first_existing_saved_file(const std::string& name, std::uint32_t runs)
{
    for (std::uint32_t run = 1; run <= runs; ++run) {
        for (const std::string& path : {saved_output_path(name, run), saved_machine_path(name, run)}) {
            struct stat facts { };
            if (lstat(path.c_str(), &facts) == 0) {
                return path;
            }
        }
    }
    return "";
}

Result<PendingFile> create_pending(const std::string& final_path)
{
    PendingFile file;
    file.final_path = final_path;
    // The process id makes the name ours; O_EXCL makes sure of it. The mode
    // is a shell redirection's, so the saved file is like `> file` made it.
    file.temporary_path = final_path + "." + std::to_string(getpid()) + ".partial";
    file.fd = open(file.temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0) {
        return {std::nullopt, {"cannot write " + final_path + ": " + std::strerror(errno)}};
    }
    // Held while this process, or the vantrel writing into the file, lives:
    // a later recording removes a pending file only once nothing holds it.
    // On a file system without locks the later recording names the file
    // instead of removing it.
    (void)flock(file.fd, LOCK_EX | LOCK_NB);
    return {file, {}};
}

void discard_pending(PendingFile& file)
{
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    if (!file.temporary_path.empty()) {
        unlink(file.temporary_path.c_str());
    }
}
