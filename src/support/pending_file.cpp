// Creating, committing and discarding pending files. It removes nothing but
// the pending files it created.
#include "support/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"

namespace {

// The mode of a shell redirection's new file, before the umask.
constexpr mode_t redirection_mode = 0666;

} // namespace

Result<PendingFile> create_pending(const std::string& final_path)
{
    PendingFile file;
    file.final_path = final_path;
    // The process id makes the name ours; O_EXCL makes sure of it. The mode
    // is a shell redirection's, so the saved file is like `> file` made it.
    file.temporary_path = final_path + "." + std::to_string(getpid()) + ".partial";
    file.fd = open(file.temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, redirection_mode);
    if (file.fd < 0) {
        const int error = errno;
        const bool pending_name = error == EEXIST || error == ENAMETOOLONG;
        return {std::nullopt,
                {"cannot write " + final_path
                 + (pending_name ? " as " + file.temporary_path + " while it is written" : "") + ": "
                 + std::strerror(error)}};
    }
    // Held while this process, or a child writing into the file, lives: a
    // later run removes a pending file only once nothing holds it. On a file
    // system without locks the later run names the file instead of removing it.
    // The lock belongs to the open file, so a second descriptor of it keeps
    // the lock once the first is closed to learn of a deferred write error.
    (void)flock(file.fd, LOCK_EX | LOCK_NB);
    file.lock_fd = fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    return {file, {}};
}

int create_unique_pending(PendingFile& file, const std::string& final_path)
{
    file.final_path = final_path;
    file.temporary_path = final_path + ".XXXXXX";
    file.fd = mkstemp(file.temporary_path.data());
    if (file.fd < 0) {
        const int error = errno;
        file.temporary_path.clear();
        return error;
    }
    return 0;
}

mode_t new_file_mode()
{
    // The umask can only be read by setting it.
    const mode_t mask = umask(0);
    umask(mask);
    return redirection_mode & ~mask;
}

int close_pending(PendingFile& file)
{
    const int fd = file.fd;
    file.fd = -1;
    return fd >= 0 && close(fd) != 0 ? errno : 0;
}

int commit_pending(PendingFile& file, const std::string& path, Replacing replacing)
{
    if (const int error = close_pending(file); error != 0) {
        return error;
    }
    if (replacing == Replacing::allowed) {
        return std::rename(file.temporary_path.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    return rename_without_replacing(file.temporary_path, path);
}

int take_back_pending(PendingFile& file, const std::string& path)
{
    return std::rename(path.c_str(), file.temporary_path.c_str()) == 0 ? 0 : errno;
}

int pending_lock_free(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? EBUSY : errno; // gone meanwhile: nothing to do
    }
    const int error = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    close(fd);
    return error == EWOULDBLOCK ? EBUSY : error;
}

void release_pending(PendingFile& file)
{
    if (file.lock_fd >= 0) {
        close(file.lock_fd);
        file.lock_fd = -1;
    }
}

void discard_pending(PendingFile& file)
{
    // Removed while still locked, so no other recorder can take it for a
    // file whose writer is gone and remove it first.
    if (!file.temporary_path.empty()) {
        unlink(file.temporary_path.c_str());
    }
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    release_pending(file);
}
