// The machine file beside an input: its name, the -m its command ran with,
// and reading it as an input is read (what is not a regular file, or is too
// large, is passed over with a warning at once, its text shown escaped).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "report/read/machine_beside.h"
#include "report_run.h"

namespace {

TEST(MachinePath, StandsBesideTheInput)
{
    EXPECT_EQ(machine_path("runs/old-1.txt"), "runs/old-1.machine");
    EXPECT_EQ(machine_path("old.log"), "old.log.machine");
    EXPECT_EQ(machine_path(".txt"), ".machine");
    EXPECT_EQ(machine_path("-"), "") << "standard input has none";
}

TEST(RecordedCommand, GivesTheMegabytesPerArrayItRanWith)
{
    EXPECT_EQ(command_megabytes_per_array("vantrel -e"), 16) << "vantrel's default";
    EXPECT_EQ(command_megabytes_per_array("vantrel -ep -m64 -g 8"), 64);
    EXPECT_EQ(command_megabytes_per_array("/usr/bin/vantrel -e -m 8 -m 24"), 24) << "the last -m counts";
    EXPECT_FALSE(command_megabytes_per_array(""));
}

// The program finds NAME.machine beside NAME.txt: the legend names the
// machine, a small -m gets its warning, and a bad line its message.
TEST(MachineFile, IsReadBesideItsInput)
{
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path;
    const std::string input = directory + "/run.txt";
    write_file(input, read_file(fixture("machine-a.txt")));
    write_file(directory + "/run.machine",
               "cpu model: AMD EPYC\n"
               "cpu: 14\n"
               "l1d cache: 32 Kb, shared by 1 cpu\n"
               "l2 cache: 512 Kb, shared by 1 cpu\n"
               "l3 cache: 32768 Kb, shared by 15 cpus\n"
               "memory: about 24 Gb\n"
               "date: 2026-12-22T07:47:11Z\n"
               "command: vantrel -ifep\n");
    const ProgramRun run = run_report({input, fixture("machine-b.txt")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err,
              "vantrel-report: " + directory
                  + "/run.machine:6: warning: cannot read the value of \"memory\";"
                    " left out\n");
    EXPECT_EQ(run.out.substr(0, run.out.find("\n\n")),
              "[1] " + input
                  + " (4Gb per pass)\n"
                    "    AMD EPYC, cpu 14, 2026-12-22T07:47:11Z\n"
                    "[2] "
                  + fixture("machine-b.txt") + " (16Gb per pass)");
    // 3 × 16 Mb is under 4 × 32 Mb: -m 43 makes the arrays 129 Mb.
    EXPECT_NE(run.out.find(input
                           + ": warning: the kernels' three arrays of 16 MiB are under four times the last-level"
                             " cache (32768 KiB), so they partly time the cache; use -m 43 or more\n"),
              std::string::npos)
        << run.out;
}

// The fixture long-1.txt copied into `dir` as run.txt, whose machine file
// is then dir/run.machine: the path of the copy.
std::string copied_run(const ScratchDirectory& dir)
{
    const std::string run = dir.path + "/run.txt";
    write_file(run, read_file(fixture("long-1.txt")));
    return run;
}

TEST(MachineFile, OnlyARegularFileWithinItsBoundIsRead)
{
    const ScratchDirectory dir;
    const std::string run = copied_run(dir);
    const std::string machine = dir.path + "/run.machine";
    const auto no_machine = [&](const std::string& reason) {
        return "vantrel-report: warning: cannot read " + machine + ": " + reason
            + "; its run is shown without its machine\n";
    };
    const struct {
        const char* what;
        std::function<void()> make;
        std::string err;
    } cases[] = {
        // A FIFO nobody writes to would hold the report forever.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(machine.c_str(), 0600), 0); }, no_machine("not a regular file")},
        // A device that never ends would fill the memory.
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", machine); },
         no_machine("not a regular file")},
        {"a directory", [&] { std::filesystem::create_directory(machine); }, no_machine("not a regular file")},
        {"a file past the bound",
         [&] { write_file(machine, "cpu model: x\n" + std::string(std::size_t{1} << 20, '#')); },
         no_machine("larger than 1048576 bytes")},
        {"a file within the bound",
         [&] { write_file(machine, "cpu model: Big\n" + std::string((std::size_t{1} << 20) - 15, '\n')); }, ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        std::filesystem::remove_all(machine);
        one.make();
        const ProgramRun report = run_report({run});
        EXPECT_EQ(report.exit_status, 0);
        EXPECT_TRUE(report.out.starts_with("[1] " + run + " (32Gb per pass)\n")) << report.out;
        EXPECT_EQ(report.err, one.err);
    }
}

TEST(MachineFile, ItsValuesReachTheTerminalEscaped)
{
    const ScratchDirectory dir;
    const std::string run = copied_run(dir);
    write_file(dir.path + "/run.machine",
               "cpu model: \x1b]0;owned\a\x1b[2J\n"
               "cpu: 3\n"
               "date: 2026-12-22\x1b[H\r\n");
    const ProgramRun report = run_report({run});
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_TRUE(report.out.starts_with("[1] " + run
                                       + " (32Gb per pass)\n"
                                         "    \\033]0;owned\\007\\033[2J, cpu 3, 2026-12-22\\033[H\n"))
        << report.out;
    EXPECT_EQ(report.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(report.err, "");
}

TEST(MachineFile, ACacheBeyondAnyMachineIsRefused)
{
    const ScratchDirectory dir;
    const std::string run = copied_run(dir);
    const std::string advice
        = "warning: the kernels' three arrays of 128 MiB are under four times the last-level cache";
    const struct {
        std::string cache_line;
        bool advised;
        std::string err;
    } cases[] = {
        // The largest caches made are near a gigabyte: the advice stands.
        {"l3 cache: 1048576 Kb", true, ""},
        {"l3 cache: 18446744073709551615 Kb", false,
         "vantrel-report: " + dir.path + "/run.machine:1: warning: cannot read the value of \"l3 cache\"; left out\n"},
        {"l3 cache: 1073741825 Kb, shared by 4 cpus", false,
         "vantrel-report: " + dir.path + "/run.machine:1: warning: cannot read the value of \"l3 cache\"; left out\n"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.cache_line);
        write_file(dir.path + "/run.machine", one.cache_line + "\ncommand: vantrel -ifep -g 32 -m 128\n");
        const ProgramRun report = run_report({run});
        EXPECT_EQ(report.exit_status, 0);
        EXPECT_EQ(report.out.find(advice) != std::string::npos, one.advised) << report.out;
        EXPECT_EQ(report.out.find("use -m 0 "), std::string::npos);
        EXPECT_EQ(report.err, one.err);
    }
}

} // namespace
