// Finding the vantrel a recording runs: the one named, on PATH or by its
// path, and why a named one cannot run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/find_vantrel.h"

namespace {

const std::string fixtures = RECORD_FIXTURES;

TEST(FindVantrel, TakesTheOneNamedByItsPath)
{
    const Result<Vantrel> found = find_vantrel(fixtures + "/failing-vantrel");
    ASSERT_TRUE(found.value) << found.failure.message;
    EXPECT_EQ(found.value->path, fixtures + "/failing-vantrel");
    EXPECT_FALSE(found.value->this_build) << "a stand-in is not the vantrel of this build";
    EXPECT_FALSE(found.value->build.value) << "a script carries no build facts";
}

TEST(FindVantrel, SaysWhyANamedOneCannotRun)
{
    const struct {
        std::string requested;
        std::string message;
    } cases[] = {
        {"no-such-vantrel-anywhere", "cannot run no-such-vantrel-anywhere: not found on PATH"},
        {fixtures + "/missing-vantrel", "cannot run " + fixtures + "/missing-vantrel: No such file or directory"},
        // A file that is no program.
        {fixtures + "/machine-16mb/proc/cpuinfo",
         "cannot run " + fixtures + "/machine-16mb/proc/cpuinfo: Permission denied"},
    };
    // Executable, but no program: reading its build facts would wait for a
    // writer forever, or read a directory.
    ScratchDirectory dir;
    const std::string fifo = dir.path + "/fifo-vantrel";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0755), 0);
    for (const auto& one : {std::pair{fifo, "cannot run " + fifo + ": not a regular file"},
                            std::pair{dir.path, "cannot run " + dir.path + ": not a regular file"}}) {
        const Result<Vantrel> found = find_vantrel(one.first);
        EXPECT_FALSE(found.value) << one.first;
        EXPECT_EQ(found.failure.message, one.second);
    }
    for (const auto& one : cases) {
        const Result<Vantrel> found = find_vantrel(one.requested);
        EXPECT_FALSE(found.value) << one.requested;
        EXPECT_EQ(found.failure.message, one.message);
        EXPECT_EQ(found.failure.exit_status, vantrel_missing);
    }
}

} // namespace
