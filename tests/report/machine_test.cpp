// What the report takes from machine files: the file's name beside an
// input, the last-level cache, the kernel-array figures, and the program.
#include <gtest/gtest.h>

#include "report/machine.h"
#include "report_run.h"

namespace {

TEST(MachinePath, StandsBesideTheInput)
{
    EXPECT_EQ(machine_path("runs/old-1.txt"), "runs/old-1.machine");
    EXPECT_EQ(machine_path("old.log"), "old.log.machine");
    EXPECT_EQ(machine_path(".txt"), ".machine");
    EXPECT_EQ(machine_path("-"), "") << "standard input has none";
}

TEST(LastLevelCache, IsTheLargestOfTheHighestLevel)
{
    const auto last_level = [](const char* text) { return last_level_cache_kb(read_machine_file(text).machine); };
    EXPECT_EQ(last_level("l1d cache: 32 Kb\nl2 cache: 512 Kb\nl3 cache: 32768 Kb, shared by 15 cpus\n"), 32768u);
    EXPECT_EQ(last_level("l3 cache: 16384 Kb\nl3 cache: 32768 Kb\nl2 cache: 65536 Kb\n"), 32768u);
    EXPECT_EQ(last_level("l1d cache: 48 Kb\n"), 48u);
    EXPECT_FALSE(last_level("cpu: 3\n"));
}

TEST(KernelArrays, MegabytesPerArrayFromTheCommandAndTheSizeBeyondTheCache)
{
    EXPECT_EQ(command_megabytes_per_array("vantrel -e"), 16) << "vantrel's default";
    EXPECT_EQ(command_megabytes_per_array("vantrel -ep -m64 -g 8"), 64);
    EXPECT_EQ(command_megabytes_per_array("/usr/bin/vantrel -e -m 8 -m 24"), 24) << "the last -m counts";
    EXPECT_FALSE(command_megabytes_per_array(""));
    // Three arrays of m Mb are at least four times the cache: 3 × 43 × 1024 Kb
    // ≥ 4 × 32768 Kb, where 42 falls short.
    EXPECT_EQ(megabytes_per_array_beyond(32768), 43u);
    EXPECT_EQ(megabytes_per_array_beyond(3 * 1024), 4u);
    EXPECT_EQ(megabytes_per_array_beyond(512), 1u);
}

// The program finds NAME.machine beside NAME.txt: the legend names the
// machine, a small -m gets its warning, and a bad line its message.
TEST(MachineFile, IsReadBesideItsInput)
{
    const std::string directory = make_temporary_directory();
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
                           + ": warning: the kernels' three arrays of 16 Mb are under four times the last-level"
                             " cache (32768 Kb), so they partly time the cache; use -m 43 or more\n"),
              std::string::npos)
        << run.out;
}

} // namespace
