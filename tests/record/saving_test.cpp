// Saving a finished run beside its machine file: under the first number
// whose two names are free, or over what stands there when told to
// replace, and the run kept even when its machine file cannot be written.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/child.h"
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
        // Made during the run, a directory is kept, even when replacing.
        {"a directory at its output's name", {"box-1.txt/"}, true, 2},
        {"a directory at its machine file's name", {"box-1.machine/"}, false, 2},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        ScratchDirectory dir;
        const std::string name = dir.path + "/box";
        for (const std::string& file : one.taken) {
            if (file.ends_with('/')) {
                std::filesystem::create_directory(dir.path + "/" + file);
            } else {
                write_file(dir.path + "/" + file, "mine\n");
            }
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
            if (file.ends_with('/')) {
                EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/" + file)) << file;
            } else if (!one.replace) {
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

// A process number that no process has now.
pid_t gone_process()
{
    Child ended = start_child({"true"});
    const pid_t gone = ended.pid;
    EXPECT_EQ(finish_child(ended).exit_status, 0);
    return gone;
}

// Sets the time `path` was last written, in seconds since the epoch.
void set_written_time(const std::string& path, long seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(Saving, TidiesOnlyTheStaleFilesOfItsOwnNaming)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    const std::string gone = std::to_string(gone_process());
    const std::string own = std::to_string(getpid());
    const std::string result = "Vantrel (DOS) v1.21\nINTEGER | WRITING      1 Kb block: 13554.04 Mb/s\n";
    const struct {
        const char* what;
        std::string file; // a FIFO when it ends with "|", a directory with "/"
        bool removed;
    } cases[] = {
        {"a killed writer's", "box-1.txt." + gone + ".partial", true},
        {"a killed writer's machine file", "box-2.machine." + gone + ".partial", true},
        // An earlier recorder of our own number (process 1 of a container,
        // run again), whose lock is free.
        {"of this process's number, unlocked", "box-3.txt." + own + ".partial", true},
        {"a run number with a leading zero", "box-04.txt." + gone + ".partial", false},
        {"a process number with a leading zero", "box-5.txt.0" + gone + ".partial", false},
        {"a FIFO of the same name", "box-6.txt." + gone + ".partial|", false},
        {"a directory of the same name", "box-7.machine." + gone + ".partial/", false},
        {"another NAME's", "boxes-1.txt." + gone + ".partial", false},
    };
    for (const auto& one : cases) {
        const std::string path = dir.path + "/" + one.file;
        if (one.file.ends_with('|')) {
            ASSERT_EQ(mkfifo(path.substr(0, path.size() - 1).c_str(), 0644), 0);
        } else if (one.file.ends_with('/')) {
            std::filesystem::create_directory(path);
        } else {
            write_file(path, result);
        }
    }
    // Killed between its two renames: the machine file in place, written
    // after the output, and the output a finished run with a result line.
    const std::string finished = name + "-8.txt." + gone + ".partial";
    write_file(finished, result);
    set_written_time(finished, 1000);
    write_file(name + "-8.machine", "host: box\n");
    set_written_time(name + "-8.machine", 1001);
    // A machine file older than the output beside it is another run's.
    const std::string unfinished = name + "-9.txt." + gone + ".partial";
    write_file(unfinished, result);
    set_written_time(unfinished, 1001);
    write_file(name + "-9.machine", "host: box\n");
    set_written_time(name + "-9.machine", 1000);

    const Leftovers leftovers = remove_leftovers(name);
    EXPECT_TRUE(leftovers.kept.empty()) << testing::PrintToString(leftovers.kept);
    EXPECT_EQ(leftovers.recovered, std::vector<std::string>{name + "-8.txt"});
    EXPECT_EQ(read_file(name + "-8.txt"), result);
    std::vector<std::string> removed = leftovers.removed;
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected{unfinished};
    for (const auto& one : cases) {
        const std::string path = dir.path + "/" + one.file;
        SCOPED_TRACE(one.what);
        if (one.removed) {
            expected.push_back(path);
        }
        const std::string made = one.file.ends_with('|') ? path.substr(0, path.size() - 1) : path;
        EXPECT_EQ(std::filesystem::exists(made), !one.removed);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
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
