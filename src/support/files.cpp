// Writing all bytes and reading a whole file with a bound. Uses the system
// calls directly, so that write_all can run in a signal handler.
#include "support/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/text.h"

int write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written == 0 ? EIO : errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

namespace {

// Everything `fd` gives until its end, but no more than `limit_bytes`; the
// descriptor is closed either way.
Result<std::string> read_to_end(int fd, std::size_t limit_bytes)
{
    std::string text;
    char chunk[65536];
    int error = 0;
    // One byte past the bound is read, to tell a file of exactly
    // `limit_bytes` from a longer one.
    while (text.size() <= limit_bytes) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = errno;
            break;
        }
        if (count == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
    close(fd);
    if (error != 0) {
        return {std::nullopt, {std::strerror(error)}};
    }
    if (text.size() > limit_bytes) {
        return {std::nullopt, {format("larger than %zu bytes", limit_bytes)}};
    }
    return {std::move(text), {}};
}

} // namespace

Result<std::string> read_whole_file(const std::string& path, std::size_t limit_bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {std::nullopt, {std::strerror(errno)}};
    }
    return read_to_end(fd, limit_bytes);
}

Result<std::string> read_regular_file(const std::string& path, std::size_t limit_bytes)
{
    // O_NONBLOCK: opening a FIFO with no writer, or a device, never waits;
    // for a regular file it changes nothing.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {std::nullopt, {std::strerror(errno)}};
    }
    struct stat facts { };
    if (fstat(fd, &facts) != 0) {
        const int error = errno;
        close(fd);
        return {std::nullopt, {std::strerror(error)}};
    }
    if (!S_ISREG(facts.st_mode) || static_cast<std::uintmax_t>(facts.st_size) > limit_bytes) {
        close(fd);
        return {std::nullopt,
                {S_ISREG(facts.st_mode) ? format("larger than %zu bytes", limit_bytes) : "not a regular file"}};
    }
    return read_to_end(fd, limit_bytes);
}

int rename_without_replacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    unlink(from.c_str());
    return 0;
}

std::string written_to(int fd, std::size_t limit_bytes)
{
    std::string text;
    char buffer[65536];
    while (text.size() < limit_bytes) {
        const std::size_t wanted = std::min(sizeof buffer, limit_bytes - text.size());
        const ssize_t count = pread(fd, buffer, wanted, static_cast<off_t>(text.size()));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}
