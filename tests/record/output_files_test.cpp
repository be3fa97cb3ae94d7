// The saved files' names, and the first of them that is already taken.
#include <filesystem>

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

} // namespace
