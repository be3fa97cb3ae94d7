// Saving a finished run beside its machine file: under the first number
// whose two names are free, or over what stands there when told to
// replace, and the run kept even when its machine file cannot be written.
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/saving.h"

namespace {

// A pending output for NAME-`run`.txt holding `text`.
PendingFile pending_output(const std::string& name, std::uint32_t run, const std::string& text)
{
    Result<PendingFile> created = create_pending(saved_output_path(name, run));
    EXPECT_TRUE(created.value) << created.failure.message;
    EXPECT_TRUE(write_all(created.value->fd, text));
    return *created.value;
}

TEST(Saving, TakesTheFirstNumberWhoseTwoNamesAreFree)
{
    const struct {
        const char* what;
        std::vector<std::string> taken; // files there before the run is saved
        bool replace;
        std::uint32_t number;
    } cases[] = {
        {"all free", {}, false, 1},
        {"its output's name taken", {"box-1.txt"}, false, 2},
        {"its machine file's name taken", {"box-1.machine"}, false, 2},
        {"both of the next taken too", {"box-1.txt", "box-2.machine"}, false, 3},
        {"replaced when told to", {"box-1.txt", "box-1.machine"}, true, 1},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        ScratchDirectory dir;
        const std::string name = dir.path + "/box";
        for (const std::string& file : one.taken) {
            write_file(dir.path + "/" + file, "mine\n");
        }
        PendingFile output = pending_output(name, 1, "Vantrel output\n");
        const Result<SavedPlace> saved = save_run(name, 1, output, "host: box\n", one.replace);
        ASSERT_TRUE(saved.value) << saved.failure.message;
        EXPECT_EQ(saved.value->number, one.number);
        EXPECT_EQ(saved.value->output_path, saved_output_path(name, one.number));
        EXPECT_EQ(saved.value->machine_path, saved_machine_path(name, one.number));
        EXPECT_FALSE(saved.value->machine_failure);
        EXPECT_EQ(read_file(saved.value->output_path), "Vantrel output\n");
        EXPECT_EQ(read_file(saved.value->machine_path), "host: box\n");
        // What was there is kept unless replaced, and no pending file is left.
        for (const std::string& file : one.taken) {
            if (!one.replace) {
                EXPECT_EQ(read_file(dir.path + "/" + file), "mine\n") << file;
            }
        }
        for (const std::string& file : file_names(dir.path)) {
            EXPECT_FALSE(file.ends_with(".partial")) << file;
        }
    }
}

TEST(Saving, KeepsTheRunWhenItsMachineFileCannotBeMade)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    PendingFile output = pending_output(name, 1, "Vantrel output\n");
    // A directory where the machine file's pending name would go.
    std::filesystem::create_directory(saved_machine_path(name, 1) + "." + std::to_string(getpid()) + ".partial");
    const Result<SavedPlace> saved = save_run(name, 1, output, "host: box\n", false);
    ASSERT_TRUE(saved.value) << saved.failure.message;
    ASSERT_TRUE(saved.value->machine_failure);
    EXPECT_TRUE(saved.value->machine_failure->message.starts_with("cannot write " + saved_machine_path(name, 1)))
        << saved.value->machine_failure->message;
    EXPECT_EQ(read_file(saved.value->output_path), "Vantrel output\n");
    EXPECT_FALSE(std::filesystem::exists(saved.value->machine_path));
}

TEST(Saving, NamesWhatNoRunCanReplace)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    EXPECT_EQ(first_unreplaceable_saved_file(name, 3), "");
    std::filesystem::create_directory(saved_machine_path(name, 3));
    write_file(saved_output_path(name, 2), "a file can be replaced\n");
    EXPECT_EQ(first_unreplaceable_saved_file(name, 3), saved_machine_path(name, 3));
    EXPECT_EQ(first_unreplaceable_saved_file(name, 2), "");
}

} // namespace
