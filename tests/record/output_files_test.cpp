// The saved files' names, the first of them that is already taken, and the
// pending file a run is written into until it is saved or discarded.
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/output_files.h"

namespace {

TEST(OutputFiles, NamesEachRunsTwoFiles)
{
    EXPECT_EQ(saved_output_path("runs/box", 12), "runs/box-12.txt");
    EXPECT_EQ(saved_machine_path("runs/box", 12), "runs/box-12.machine");
}

TEST(OutputFiles, FindsTheFirstTakenNameInRunOrder)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    EXPECT_EQ(first_existing_saved_file(name, 3), "");
    write_file(name + "-3.txt", "");
    // A dangling link takes a name as a file does.
    std::filesystem::create_symlink(dir.path + "/nowhere", name + "-2.machine");
    EXPECT_EQ(first_existing_saved_file(name, 3), name + "-2.machine");
    EXPECT_EQ(first_existing_saved_file(name, 1), "");
}

TEST(OutputFiles, APendingFileIsOursAloneUntilDiscarded)
{
    ScratchDirectory dir;
    const std::string final_path = dir.path + "/box-1.txt";
    Result<PendingFile> created = create_pending(final_path);
    ASSERT_TRUE(created.value) << created.failure.message;
    PendingFile& file = *created.value;
    EXPECT_EQ(file.final_path, final_path);
    EXPECT_EQ(file.temporary_path, final_path + "." + std::to_string(getpid()) + ".partial");
    EXPECT_GE(file.fd, 0);
    // The name is this process's: a second one is refused, not shared.
    const Result<PendingFile> again = create_pending(final_path);
    EXPECT_FALSE(again.value);
    EXPECT_EQ(again.failure.message, "cannot write " + final_path + ": File exists");
    discard_pending(file);
    EXPECT_EQ(file.fd, -1);
    EXPECT_TRUE(file_names(dir.path).empty());

    const Result<PendingFile> nowhere = create_pending(dir.path + "/missing/box-1.txt");
    EXPECT_EQ(nowhere.failure.message, "cannot write " + dir.path + "/missing/box-1.txt: No such file or directory");
}

} // namespace
