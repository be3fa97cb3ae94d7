// Writing all bytes and reading a whole file: a write a signal cuts short
// goes on where it stopped, a file is read to its end or refused whole, and
// a child's output is read back from its start.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"

namespace {

extern "C" void ignore_signal(int) { }

TEST(WriteAll, GoesOnAfterASignalCutsAWriteShort)
{
    // A signal whose handler does not restart the call ends a write into a
    // full pipe early, with the count of what it wrote so far.
    struct sigaction handler { };
    handler.sa_handler = ignore_signal;
    sigemptyset(&handler.sa_mask);
    struct sigaction previous { };
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);

    std::string text(static_cast<std::size_t>(capacity) * 4, '\0');
    for (std::size_t at = 0; at < text.size(); ++at) {
        text[at] = static_cast<char>('a' + at % 23);
    }
    const pthread_t writer = pthread_self();
    std::string received;
    std::thread reader([&] {
        // Once the pipe is full the writer is blocked in its write: the
        // signal interrupts it there, then the pipe is drained.
        int pending = 0;
        while (ioctl(ends[0], FIONREAD, &pending) == 0 && pending < capacity) {
            std::this_thread::yield();
        }
        pthread_kill(writer, SIGUSR1);
        char chunk[4096];
        ssize_t count = 0;
        while ((count = read(ends[0], chunk, sizeof chunk)) != 0) {
            if (count > 0) {
                received.append(chunk, static_cast<std::size_t>(count));
            } else if (errno != EINTR) {
                break;
            }
        }
    });
    EXPECT_EQ(write_all(ends[1], text), 0);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

TEST(WriteAll, GivesTheErrnoOfAWriteThatFails)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(write_all(ends[0], "text"), EBADF); // the end that only reads
    EXPECT_EQ(write_all(ends[0], ""), 0); // nothing to write, nothing tried
    close(ends[0]);
    close(ends[1]);
}

struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory()
    {
        std::string pattern = testing::TempDir() + "support-XXXXXX";
        path = mkdtemp(pattern.data()) == nullptr ? "" : pattern;
    }
    ~TemporaryDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string written_file(const std::string& path, std::size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string text(bytes, 'x');
    EXPECT_EQ(write_all(fd, text), 0);
    close(fd);
    return text;
}

TEST(ReadWholeFile, ReadsUpToTheBoundAndRefusesWhatGoesPastIt)
{
    const TemporaryDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    // Larger than one read, and a power of two, so that a read can end
    // exactly at the bound with a byte still to come.
    constexpr std::size_t bound = std::size_t{1} << 18;
    const std::string exact = written_file(dir.path + "/exact", bound);
    const Result<std::string> read = read_whole_file(dir.path + "/exact", bound);
    ASSERT_TRUE(read.value);
    EXPECT_TRUE(*read.value == exact);

    written_file(dir.path + "/longer", bound + 1);
    const Result<std::string> refused = read_whole_file(dir.path + "/longer", bound);
    EXPECT_EQ(refused.value, std::nullopt);
    EXPECT_EQ(refused.failure.message, "larger than 262144 bytes");

    written_file(dir.path + "/empty", 0);
    EXPECT_EQ(read_whole_file(dir.path + "/empty").value, "");
}

TEST(WrittenTo, ReadsAChildsOutputFromItsStartUpToTheBound)
{
    const int fd = memfd_create("written-to", MFD_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // More than one read's worth, and the descriptor's offset at its end, as
    // a child leaves it that wrote its output there.
    std::string output;
    for (int line = 0; line < 20000; ++line) {
        output += "line " + std::to_string(line) + "\n";
    }
    ASSERT_EQ(write_all(fd, output), 0);
    EXPECT_EQ(written_to(fd), output);
    EXPECT_EQ(written_to(fd, 10), output.substr(0, 10));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(output.size()));
    close(fd);
}

TEST(ReadWholeFile, GivesTheSystemsReasonWhenAFileCannotBeRead)
{
    const TemporaryDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    const Result<std::string> missing = read_whole_file(dir.path + "/missing");
    EXPECT_EQ(missing.value, std::nullopt);
    EXPECT_EQ(missing.failure.message, std::strerror(ENOENT));
    const Result<std::string> directory = read_whole_file(dir.path);
    EXPECT_EQ(directory.value, std::nullopt);
    EXPECT_EQ(directory.failure.message, std::strerror(EISDIR));
}

TEST(ReadWholeFile, ReadsAProcFileWhoseSizeTheSystemDoesNotTell)
{
    // /proc files report a size of 0; only reading to the end finds the text.
    const Result<std::string> status = read_whole_file("/proc/self/status");
    ASSERT_TRUE(status.value);
    EXPECT_NE(status.value->find("Name:"), std::string::npos);
    EXPECT_NE(status.value->find("VmSize:"), std::string::npos);
}

} // namespace
