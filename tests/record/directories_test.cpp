// Making the directories NAME lies in, as mkdir -p does, and saying what
// stands in the way.
#include <filesystem>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/directories.h"

namespace {

TEST(Directories, MakesEveryMissingOneBeforeTheLastSlash)
{
    ScratchDirectory dir;
    EXPECT_FALSE(make_directories_for(dir.path + "/runs/2027/box"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/runs/2027"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/runs/2027/box")) << "NAME itself is no directory";
    // Already there, in the current directory, or at the root: nothing to do.
    EXPECT_FALSE(make_directories_for(dir.path + "/runs/2027/box"));
    EXPECT_FALSE(make_directories_for("box"));
    EXPECT_FALSE(make_directories_for("/box"));
}

TEST(Directories, SaysWhatStandsInTheWay)
{
    ScratchDirectory dir;
    write_file(dir.path + "/runs", "a file\n");
    const Outcome failure = make_directories_for(dir.path + "/runs/box/one");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.starts_with("cannot make the directory " + dir.path + "/runs/box for " + dir.path
                                             + "/runs/box/one: "))
        << failure->message;
    EXPECT_EQ(failure->exit_status, 1);
}

} // namespace
