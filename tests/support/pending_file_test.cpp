// Pending files: made exclusively and locked, put in place with or without
// replacing what is there, and thrown away without a trace.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "support/pending_file.h"

namespace {

TEST(PendingFile, IsCreatedOnceUnderTheProcessNameAndLocked)
{
    const ScratchDirectory scratch;
    const std::string final_path = scratch.path + "/run-1.txt";
    Result<PendingFile> created = create_pending(final_path);
    ASSERT_TRUE(created.value) << created.failure.message;
    PendingFile& file = *created.value;
    EXPECT_EQ(file.temporary_path, final_path + "." + std::to_string(getpid()) + ".partial");
    EXPECT_EQ(file.final_path, final_path);
    EXPECT_EQ(file_names(scratch.path), std::vector<std::string>{"run-1.txt." + std::to_string(getpid()) + ".partial"});

    // Another descriptor cannot take the lock while the writer holds it.
    const int other = open(file.temporary_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);

    // The same name again is refused, naming the file that is in the way.
    const Result<PendingFile> again = create_pending(final_path);
    EXPECT_FALSE(again.value);
    EXPECT_EQ(again.failure.message,
              "cannot write " + final_path + " as " + file.temporary_path + " while it is written: File exists");

    discard_pending(file);
    EXPECT_TRUE(file_names(scratch.path).empty());
    EXPECT_EQ(file.fd, -1);
}

TEST(PendingFile, CommitsWithOrWithoutReplacingTheFinalName)
{
    struct Case {
        const char* name;
        bool final_exists;
        Replacing replacing;
        int error;
        const char* final_text; // what the final name holds afterwards
    };
    const Case cases[] = {
        {"new name, refusing", false, Replacing::refused, 0, "new"},
        {"new name, allowing", false, Replacing::allowed, 0, "new"},
        {"taken name, refusing", true, Replacing::refused, EEXIST, "old"},
        {"taken name, allowing", true, Replacing::allowed, 0, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDirectory scratch;
        const std::string final_path = scratch.path + "/chart.svg";
        if (c.final_exists) {
            write_file(final_path, "old");
        }
        Result<PendingFile> created = create_pending(final_path);
        ASSERT_TRUE(created.value);
        PendingFile& file = *created.value;
        ASSERT_TRUE(write_all(file.fd, "new"));
        EXPECT_EQ(commit_pending(file, c.replacing), c.error);
        EXPECT_EQ(file.fd, -1);
        EXPECT_EQ(read_file(final_path), c.final_text);
        // A refused commit leaves the pending file, written, for the caller.
        EXPECT_EQ(read_file(file.temporary_path), c.error == 0 ? "" : "new");
        discard_pending(file);
        EXPECT_EQ(file_names(scratch.path), std::vector<std::string>{"chart.svg"});
    }
}

TEST(PendingFile, CommitsUnderAnotherNameAndReportsAMissingDirectory)
{
    const ScratchDirectory scratch;
    Result<PendingFile> created = create_pending(scratch.path + "/run-1.txt");
    ASSERT_TRUE(created.value);
    PendingFile& file = *created.value;
    EXPECT_EQ(commit_pending(file, scratch.path + "/run-2.txt", Replacing::refused), 0);
    EXPECT_EQ(file_names(scratch.path), std::vector<std::string>{"run-2.txt"});

    const Result<PendingFile> nowhere = create_pending(scratch.path + "/missing/run-1.txt");
    EXPECT_FALSE(nowhere.value);
    EXPECT_EQ(nowhere.failure.message,
              "cannot write " + scratch.path + "/missing/run-1.txt: No such file or directory");

    // A final name that fits where its pending name does not: the message
    // names the one that failed.
    const std::string long_final = scratch.path + "/" + std::string(240, 'n') + "-1.txt";
    const Result<PendingFile> too_long = create_pending(long_final);
    EXPECT_FALSE(too_long.value);
    EXPECT_EQ(too_long.failure.message,
              "cannot write " + long_final + " as " + long_final + "." + std::to_string(getpid())
                  + ".partial while it is written: File name too long");
}

TEST(PendingFile, ItsLockIsFreeOnlyOnceNoWriterHoldsIt)
{
    const ScratchDirectory scratch;
    Result<PendingFile> created = create_pending(scratch.path + "/run-1.txt");
    ASSERT_TRUE(created.value);
    PendingFile& file = *created.value;
    const std::string pending = file.temporary_path;
    EXPECT_EQ(pending_lock_free(pending), EBUSY);
    // Closed to learn of a deferred write error, and put in place, it stays
    // locked until released: a run's two files are locked until both are in place.
    ASSERT_EQ(close_pending(file), 0);
    EXPECT_EQ(pending_lock_free(pending), EBUSY);
    ASSERT_EQ(commit_pending(file, scratch.path + "/run-1.txt", Replacing::refused), 0);
    EXPECT_EQ(pending_lock_free(scratch.path + "/run-1.txt"), EBUSY);
    release_pending(file); // the writer's lock gone
    EXPECT_EQ(pending_lock_free(scratch.path + "/run-1.txt"), 0);
    EXPECT_EQ(pending_lock_free(scratch.path + "/none.partial"), EBUSY); // gone meanwhile
}

TEST(PendingFile, ACommitIsTakenBackUnderThePendingName)
{
    const ScratchDirectory scratch;
    Result<PendingFile> created = create_pending(scratch.path + "/run-1.machine");
    ASSERT_TRUE(created.value);
    PendingFile& file = *created.value;
    ASSERT_EQ(commit_pending(file, Replacing::refused), 0);
    EXPECT_EQ(take_back_pending(file, file.final_path), 0);
    EXPECT_EQ(file_names(scratch.path),
              std::vector<std::string>{"run-1.machine." + std::to_string(getpid()) + ".partial"});
    EXPECT_EQ(take_back_pending(file, file.final_path), ENOENT);
    discard_pending(file);
    EXPECT_TRUE(file_names(scratch.path).empty());
}

TEST(PendingFile, UniqueNamesAreNewFilesOnlyTheOwnerReads)
{
    const ScratchDirectory scratch;
    const std::string final_path = scratch.path + "/chart.svg";
    PendingFile first;
    PendingFile second;
    ASSERT_EQ(create_unique_pending(first, final_path), 0);
    ASSERT_EQ(create_unique_pending(second, final_path), 0);
    EXPECT_NE(first.temporary_path, second.temporary_path);
    EXPECT_TRUE(first.temporary_path.starts_with(final_path + "."));
    struct stat facts { };
    ASSERT_EQ(fstat(first.fd, &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    discard_pending(first);
    discard_pending(second);
    EXPECT_TRUE(file_names(scratch.path).empty());

    PendingFile nowhere;
    EXPECT_EQ(create_unique_pending(nowhere, scratch.path + "/missing/chart.svg"), ENOENT);
    EXPECT_EQ(nowhere.fd, -1);
    discard_pending(nowhere); // nothing to remove, and nothing else removed
    EXPECT_TRUE(file_names(scratch.path).empty());
}

TEST(PendingFile, NewFilesGetTheModeTheUmaskLeaves)
{
    const mode_t previous = umask(027);
    EXPECT_EQ(new_file_mode(), 0640u);
    EXPECT_EQ(umask(previous), 027u); // read without changing it
}

} // namespace
