// Files and directories for the tests: whole-file reads and writes and
// scratch directories. Test support only; it never times anything.
#pragma once

#include <string>
#include <vector>

// The whole of a file, empty if it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Writes all of `text` to `fd`; false if it cannot.
bool write_all(int fd, const std::string& text);

// A fresh empty directory for one test, which removes it itself; the test
// fails if none can be made.
std::string make_temporary_directory();

// A fresh empty directory, removed with everything in it at the end of its
// scope.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path;
};

std::vector<std::string> file_names(const std::string& directory); // sorted
