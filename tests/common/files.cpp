// Files and directories for the tests: whole-file reads and writes and
// scratch directories. Test support only; it never times anything.
#include "common/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

// Gives the tests whole-file reads and writes, writes to a raw descriptor and directories that
// clean up after themselves. ScratchDirectory takes its path from make_temporary_directory(),
// which on failure fails the test and returns an empty path; the destructor then has nothing to
// remove. Reading and writing by path report no errors, so a file that cannot be opened reads as
// empty.
std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

bool write_all(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        // An interrupted call wrote nothing and is repeated; a partial write moves `written` on,
        // so the next call sends only the rest.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

std::string make_temporary_directory()
{
    std::string pattern = ::testing::TempDir() + "vantrel-test-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a directory from " << pattern;
        return {};
    }
    return pattern;
}

ScratchDirectory::ScratchDirectory()
    : path(make_temporary_directory())
{ }

ScratchDirectory::~ScratchDirectory()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::vector<std::string> file_names(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no particular order.
    std::sort(names.begin(), names.end());
    return names;
}
