// Reading machine files: every line of a full one, lines left out or
// unreadable, the file's name beside an input, and the kernel-array figures.
#include <gtest/gtest.h>

#include "report_run.h"
#include "report/machine.h"

namespace {

TEST(ReadMachine, TakesEveryLineOfAFullFile)
{
    const MachineReading reading = read_machine("cpu model: AMD EPYC 7B13 64-Core Processor\n"
                                                "cpu: 14\n"
                                                "l1d cache: 32 Kb, shared by 1 cpu\n"
                                                "l2 cache: 512 Kb, shared by 1 cpu\n"
                                                "l3 cache: 32768 Kb, shared by 15 cpus\n"
                                                "memory: 24102 Mb\n"
                                                "kernel: 6.1.0-18-amd64\n"
                                                "transparent huge pages: madvise\n"
                                                "governor: performance\n"
                                                "date: 2026-12-22T07:35:47Z\n"
                                                "vantrel version: 1.21\n"
                                                "compiler: GNU 12.2.0\n"
                                                "build flags: -O3 -DNDEBUG -ffp-contract=off\n"
                                                "command: vantrel -ifep -g 32 -m 128\n");
    EXPECT_TRUE(reading.warnings.empty());
    const Machine& machine = reading.machine;
    EXPECT_EQ(machine.cpu_model, "AMD EPYC 7B13 64-Core Processor");
    EXPECT_EQ(machine.cpu, 14u);
    ASSERT_EQ(machine.caches.size(), 3u);
    EXPECT_EQ(machine.caches[0].level, 1u);
    EXPECT_TRUE(machine.caches[0].data_only);
    EXPECT_EQ(machine.caches[0].size_kb, 32u);
    EXPECT_EQ(machine.caches[0].shared_by_cpus, 1u);
    EXPECT_FALSE(machine.caches[2].data_only);
    EXPECT_EQ(machine.caches[2].size_kb, 32768u);
    EXPECT_EQ(machine.caches[2].shared_by_cpus, 15u);
    EXPECT_EQ(machine.memory_mb, 24102u);
    EXPECT_EQ(machine.kernel, "6.1.0-18-amd64");
    EXPECT_EQ(machine.transparent_huge_pages, "madvise");
    EXPECT_EQ(machine.governor, "performance");
    EXPECT_EQ(machine.date, "2026-12-22T07:35:47Z");
    EXPECT_EQ(machine.vantrel_version, "1.21");
    EXPECT_EQ(machine.compiler, "GNU 12.2.0");
    EXPECT_EQ(machine.build_flags, "-O3 -DNDEBUG -ffp-contract=off");
    EXPECT_EQ(machine.command, "vantrel -ifep -g 32 -m 128");
    EXPECT_EQ(last_level_cache_kb(machine), 32768u);
    EXPECT_EQ(command_megabytes_per_array(machine.command), 128);
}

TEST(ReadMachine, WarnsOfLinesItCannotUseAndKeepsTheRest)
{
    const MachineReading reading = read_machine("cpu model: Some CPU\r\n"
                                                "fan speed: 1200 rpm\n" // unknown: passed over, no warning
                                                "\n"
                                                "just words\n"
                                                "cpu: fourteen\n"
                                                "l2 cache: 1 Mb, shared by 2 cpus\n"
                                                "l3 cache: 16384 Kb, shared by 2 cores\n"
                                                "l1d cache: 48 Kb\n"
                                                "memory: 2048\n"
                                                "date: 2026-12-22T07:35:47Z\n");
    ASSERT_EQ(reading.warnings.size(), 5u);
    EXPECT_EQ(reading.warnings[0].line_number, 4u);
    EXPECT_EQ(reading.warnings[0].message, "not a \"key: value\" line; left out");
    EXPECT_EQ(reading.warnings[1].line_number, 5u);
    EXPECT_EQ(reading.warnings[1].message, "cannot read the value of \"cpu\"; left out");
    EXPECT_EQ(reading.warnings[2].line_number, 6u);
    EXPECT_EQ(reading.warnings[3].line_number, 7u);
    EXPECT_EQ(reading.warnings[4].line_number, 9u);
    const Machine& machine = reading.machine;
    EXPECT_EQ(machine.cpu_model, "Some CPU") << "a CR LF line end is one line end";
    EXPECT_FALSE(machine.cpu);
    EXPECT_FALSE(machine.memory_mb);
    ASSERT_EQ(machine.caches.size(), 1u);
    EXPECT_EQ(machine.caches[0].size_kb, 48u);
    EXPECT_FALSE(machine.caches[0].shared_by_cpus);
    EXPECT_EQ(machine.date, "2026-12-22T07:35:47Z");
    EXPECT_EQ(last_level_cache_kb(machine), 48u);
    EXPECT_FALSE(last_level_cache_kb(read_machine("cpu: 3\n").machine));
}

TEST(MachinePath, StandsBesideTheInput)
{
    EXPECT_EQ(machine_path("runs/old-1.txt"), "runs/old-1.machine");
    EXPECT_EQ(machine_path("old.log"), "old.log.machine");
    EXPECT_EQ(machine_path(".txt"), ".machine");
    EXPECT_EQ(machine_path("-"), "") << "standard input has none";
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
    EXPECT_EQ(run.err, "vantrel-report: " + directory + "/run.machine:6: warning: cannot read the value of \"memory\";"
                           " left out\n");
    EXPECT_EQ(run.out.substr(0, run.out.find("\n\n")),
              "[1] " + input + " (4Gb per pass)\n"
              "    AMD EPYC, cpu 14, 2026-12-22T07:47:11Z\n"
              "[2] " + fixture("machine-b.txt") + " (16Gb per pass)");
    // 3 × 16 Mb is under 4 × 32 Mb: -m 43 makes the arrays 129 Mb.
    EXPECT_NE(run.out.find(input + ": warning: the kernels' three arrays of 16 Mb are under four times the last-level"
                                   " cache (32768 Kb), so they partly time the cache; use -m 43 or more\n"),
              std::string::npos)
        << run.out;
}

} // namespace
