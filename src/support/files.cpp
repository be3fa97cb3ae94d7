// Writing all bytes and reading a whole file with a bound. Uses the system
// calls directly, so that write_all can run in a signal handler.
#include "support/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

Result<std::string> read_whole_file(const std::string& path, std::size_t limit_bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {std::nullopt, {std::strerror(errno)}};
    }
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
