// Writing all bytes to a file descriptor and reading a whole file with a
// bound on its size: the two chores every program here has with files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

// Every byte to `fd`, a write cut short or interrupted by a signal
// continued: 0, or the errno of the write that failed (EIO for one that
// wrote nothing). Safe in a signal handler: write(2) is all it calls.
int write_all(int fd, const char* data, std::size_t size);
inline int write_all(int fd, std::string_view text)
{
    return write_all(fd, text.data(), text.size());
}

// Far more than the largest text read whole here (a machine file, a /proc
// or /sys file of a machine with thousands of CPUs or mounts), and little
// enough to hold in memory.
inline constexpr std::size_t most_file_bytes = std::size_t{16} << 20;

// The whole of the file at `path`, read to its end: files of /proc and /sys,
// whose size the system does not tell, are read the same way. The failure
// is the system's reason (strerror), or that the file holds more than
// `limit_bytes`, in which case nothing of it is kept.
Result<std::string> read_whole_file(const std::string& path, std::size_t limit_bytes = most_file_bytes);

// The whole of the regular file at `path`, read as an input is: the open
// never waits (a FIFO with no writer, a device), anything but a regular
// file is refused, and so is a file of more than `limit_bytes`, before any
// of it is read. The failure is the system's reason, "not a regular file",
// or that the file is too large.
Result<std::string> read_regular_file(const std::string& path, std::size_t limit_bytes);

// What was written to `fd` from its start (the output a child wrote to a
// memfd or a temporary file), up to `limit_bytes` of it; read with pread,
// so the descriptor's offset is left where it was.
std::string written_to(int fd, std::size_t limit_bytes = most_file_bytes);

// Renames `from` to `to` unless `to` exists, in one step, so that a file
// that appeared there meanwhile is never replaced: 0, EEXIST when `to`
// exists, or the errno of the step that failed. Where the file system has
// no such rename, a hard link and the removal of `from` do the same.
int rename_without_replacing(const std::string& from, const std::string& to);
