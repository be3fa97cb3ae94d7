// vantrel-record never replaces a file it did not write: a file that
// appears while a run goes on is kept and the run takes the next free
// number, two recordings into one NAME both keep their runs, and what would
// stand in the way of a saved name is refused before anything runs.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record_run.h"

namespace {

// Starts recorders on a scratch directory, changes that directory while a run is under way, and
// checks which files are left and what was said on standard error. A run under way shows as a
// .partial file: the tests wait for it with wait_for_pending_files, interfere, and only then write
// the file gate, so that the change falls within the run. finish_child then gives the exit status
// and the messages. Tests that need no such pause write gate before the recorder starts.
const std::string gated_vantrel = std::string(RECORD_FIXTURES) + "/gated-vantrel";

// A recorder started in the background, its standard error into a file.
Child start_in_background(const std::vector<std::string>& arguments, const std::string& err_path)
{
    // The log lies in the scratch directory and so turns up in its file list; two recorders at
    // once need two paths.
    RunSetup logged;
    logged.error = Sink::file;
    logged.error_path = err_path;
    return start_recorder(arguments, logged);
}

// Counts the .partial files of every recorder and every NAME in the directory, not those of one
// run.
std::size_t pending_files(const std::string& directory)
{
    std::size_t count = 0;
    for (const std::string& name : file_names(directory)) {
        count += name.ends_with(".partial") ? 1 : 0;
    }
    return count;
}

// Waits, for minutes if need be, until `count` runs are under way in
// `directory`; false if they never are.
bool wait_for_pending_files(const std::string& directory, std::size_t count)
{
    // A steady clock, so that setting the system's time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (pending_files(directory) < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(Clobber, AFileThatAppearsDuringARunIsKept)
{
    const struct {
        const char* what;
        std::vector<std::string> options; // before NAME
        std::function<void(const std::string& name)> meanwhile;
        std::map<std::string, std::string> kept; // the user's files, as written
        std::vector<std::uint32_t> saved; // the numbers the runs were saved as
        std::string err; // NAME as "NAME"
    } cases[] = {
        {"a saved output's name taken",
         {},
         [](const std::string& name) { std::ofstream(name + "-1.txt") << "mine\n"; },
         {{"box-1.txt", "mine\n"}},
         {2},
         "vantrel-record: NAME-1.txt or NAME-1.machine appeared since the recording started, and is kept; run 1 of 1 "
         "is saved as NAME-2.txt instead\n"},
        {"a machine file's name taken",
         {},
         [](const std::string& name) { std::ofstream(name + "-1.machine") << "mine\n"; },
         {{"box-1.machine", "mine\n"}},
         {2},
         "vantrel-record: NAME-1.txt or NAME-1.machine appeared since the recording started, and is kept; run 1 of 1 "
         "is saved as NAME-2.txt instead\n"},
        {"the next run's name taken",
         {"--runs", "2"},
         [](const std::string& name) { std::ofstream(name + "-2.txt") << "mine\n"; },
         {{"box-2.txt", "mine\n"}},
         {1, 3},
         "vantrel-record: NAME-2.txt or NAME-2.machine appeared since the recording started, and is kept; run 2 of 2 "
         "is saved as NAME-3.txt instead\n"},
        {"replaced when forced",
         {"--force"},
         [](const std::string& name) { std::ofstream(name + "-1.txt") << "mine\n"; },
         {},
         {1},
         ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        ScratchDirectory dir;
        const std::string name = dir.path + "/box";
        std::vector<std::string> arguments{"--vantrel", gated_vantrel, "--runs", "1"};
        arguments.insert(arguments.end(), one.options.begin(), one.options.end());
        arguments.insert(arguments.end(), {name, "-i"});
        Child recorder = start_in_background(arguments, dir.path + "/err");
        ASSERT_TRUE(wait_for_pending_files(dir.path, 1));
        one.meanwhile(name);
        std::ofstream(dir.path + "/gate") << "";
        const ProgramRun run = finish_child(recorder);
        EXPECT_EQ(run.exit_status, 0);

        std::string err = without_closing_line(without_disturbances(run.err));
        for (std::size_t at; (at = err.find(name)) != std::string::npos;) {
            err.replace(at, name.size(), "NAME");
        }
        EXPECT_EQ(err, one.err);
        for (const auto& [file, text] : one.kept) {
            EXPECT_EQ(read_file(dir.path + "/" + file), text) << file;
        }
        for (const std::uint32_t number : one.saved) {
            const std::string saved = name + "-" + std::to_string(number);
            EXPECT_TRUE(read_file(saved + ".txt").starts_with("Vantrel (DOS) v1.21")) << saved;
            EXPECT_TRUE(read_file(saved + ".machine").starts_with("host: ")) << saved;
        }
        EXPECT_EQ(pending_files(dir.path), 0u);
    }
}

TEST(Clobber, TwoRecordersIntoOneNameBothKeepTheirRuns)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    Child first = start_in_background({"--vantrel", gated_vantrel, "--runs", "1", name, "-i"}, dir.path + "/err-1");
    ASSERT_TRUE(wait_for_pending_files(dir.path, 1));
    Child second = start_in_background({"--vantrel", gated_vantrel, "--runs", "1", name, "-i"}, dir.path + "/err-2");
    ASSERT_TRUE(wait_for_pending_files(dir.path, 2));
    std::ofstream(dir.path + "/gate") << "";
    const ProgramRun first_run = finish_child(first);
    const ProgramRun second_run = finish_child(second);
    EXPECT_EQ(first_run.exit_status, 0);
    EXPECT_EQ(second_run.exit_status, 0);
    EXPECT_EQ(file_names(dir.path),
              (std::vector<std::string>{"box-1.machine", "box-1.txt", "box-2.machine", "box-2.txt", "err-1", "err-2",
                                        "gate"}));
    // The one that saved second says where it went.
    const std::string moved = "run 1 of 1 is saved as " + name + "-2.txt instead\n";
    EXPECT_NE(without_closing_line(without_disturbances(first_run.err)).ends_with(moved),
              without_closing_line(without_disturbances(second_run.err)).ends_with(moved))
        << first_run.err << second_run.err;
}

TEST(Clobber, WhatStandsInTheWayIsRefusedBeforeAnythingRuns)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    // The directory stands at the second run's number, so the recorder has to look at all the
    // names it will need before the first run. If it looked only when saving, files of box-1 would
    // be in the list below.
    std::filesystem::create_directory(name + "-2.txt");
    const ProgramRun run = run_recorder({"--vantrel", gated_vantrel, "--force", "--runs", "2", name, "-i"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: " + name
                  + "-2.txt is a directory, which no saved run can replace; choose another NAME\n");
    EXPECT_EQ(file_names(dir.path), std::vector<std::string>{"box-2.txt"}) << "nothing ran";
}

TEST(Clobber, TheFilesOfAKilledRecordingAreRemovedOnlyOnceItsWriterIsGone)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    // A process number that no process has now.
    Child ended = start_child({"true"});
    const pid_t gone = ended.pid;
    ASSERT_EQ(finish_child(ended).exit_status, 0);
    const std::string dead = name + "-1.txt." + std::to_string(gone) + ".partial";
    const std::string dead_machine = name + "-3.machine." + std::to_string(gone) + ".partial";
    // A writer this recorder cannot see as a process (another namespace,
    // another machine) still holds its lock.
    const std::string locked = name + "-2.txt." + std::to_string(gone) + ".partial";
    const std::string alive = name + "-1.txt." + std::to_string(getpid()) + ".partial";
    const std::string other_name = dir.path + "/boxes-1.txt." + std::to_string(gone) + ".partial";
    for (const std::string& path : {dead, dead_machine, locked, alive, other_name}) {
        std::ofstream(path) << "INTEGER | WRITING      1 Kb block: ";
    }
    const int held = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::ofstream(dir.path + "/gate") << "";
    const ProgramRun run = run_recorder({"--vantrel", gated_vantrel, name, "-i"});
    close(held);
    EXPECT_EQ(run.exit_status, 0);
    const std::string left = ", left by a recording that was killed\n";
    const std::string removed_dead = "vantrel-record: removed " + dead + left;
    const std::string removed_machine = "vantrel-record: removed " + dead_machine + left;
    const std::string err = without_closing_line(without_disturbances(run.err));
    EXPECT_TRUE(err == removed_dead + removed_machine || err == removed_machine + removed_dead) << run.err;
    for (const std::string& path : {locked, alive, other_name}) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(dead_machine));
    EXPECT_TRUE(read_file(name + "-1.txt").starts_with("Vantrel (DOS) v1.21"));
}

// Killed between its two renames, a recording leaves its machine file in
// place and its finished output under the pending name: the next recording
// puts the run in place rather than throw it away, then refuses the name
// as taken.
TEST(Clobber, ARunKilledBetweenItsRenamesIsRecovered)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    Child ended = start_child({"true"});
    const pid_t gone = ended.pid;
    ASSERT_EQ(finish_child(ended).exit_status, 0);
    const std::string output = "Vantrel (DOS) v1.21\nINTEGER | WRITING      1 Kb block: 13554.04 Mb/s\n";
    const std::string pending = name + "-1.txt." + std::to_string(gone) + ".partial";
    std::ofstream(pending) << output;
    std::ofstream(name + "-1.machine") << "host: box\n";
    // The machine file is written after the output's last byte.
    const timespec output_time[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, pending.c_str(), output_time, 0), 0);

    const ProgramRun run = run_recorder({"--runs", "1", name, "-e", "-g", "0", "-m", "1"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: recovered " + name
                  + "-1.txt, a finished run whose recording was killed as it saved it, beside its machine file\n"
                    "vantrel-record: "
                  + name + "-1.txt exists; choose another NAME, or add --force to replace the saved runs\n");
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"box-1.machine", "box-1.txt"}));
    EXPECT_EQ(read_file(name + "-1.txt"), output);
}

// A full disk is stood in for by a file-size limit that the output stays
// within and the machine file, which names a vantrel by a long path, does not.
TEST(Clobber, AFinishedRunIsKeptWhenItsMachineFileCannotBeWritten)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    std::string long_directory = dir.path;
    // Five levels of 201 characters make over 1000, well above the 512-byte limit set below. The
    // path is split into levels because a single file name may have only 255 bytes on common Linux
    // file systems.
    for (int level = 0; level < 5; ++level) {
        long_directory += "/" + std::string(200, 'd');
    }
    std::filesystem::create_directories(long_directory);
    // A link is enough to give the same fixture a long path.
    std::filesystem::create_symlink(gated_vantrel, long_directory + "/vantrel");
    std::ofstream(dir.path + "/gate") << "";
    RunSetup disk_full;
    disk_full.file_size_bytes = 512;
    const ProgramRun run
        = run_recorder({"--vantrel", long_directory + "/vantrel", "--runs", "1", name, "-i"}, disk_full);
    // The run itself is kept, yet the status is 1, so that a script notices the missing machine
    // file.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(without_disturbances(run.err),
              "vantrel-record: cannot write " + name + "-1.machine: File too large; " + name
                  + "-1.txt is saved without its machine file " + name + "-1.machine\n");
    // The last line is complete, so the output was not cut off by the limit.
    EXPECT_TRUE(read_file(name + "-1.txt").ends_with(" Mb/s\n"));
    // What could not be written whole must not stand under the final name, nor stay behind as a
    // .partial file.
    EXPECT_FALSE(std::filesystem::exists(name + "-1.machine"));
    EXPECT_EQ(pending_files(dir.path), 0u);
}

} // namespace
