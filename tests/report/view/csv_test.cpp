// The CSV: one row per result line of each input, with its clock units and
// bounds, each rate text as read, and the CPU of the input's machine file.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "report/model/plateau.h"
#include "report/options.h"
#include "report/view/csv.h"
#include "report_run.h"

namespace {

// The comparison the program builds: runs in series of `repeats_per_series`
// (1: each its own), without machine files.
Comparison compared(const std::vector<SavedRun>& runs, std::size_t repeats_per_series = 1)
{
    return build_comparison(runs, make_series(runs.size(), repeats_per_series),
                            std::vector<std::optional<MachineFacts>>(runs.size()), repeats_per_series != 1,
                            default_tolerance_percent);
}

// FIXflow's Copy, Add and Triad lines of one run; the rates are
// g × 2048 × 91 / units and g × 3072 × 91 / units.
std::string kernel_text(int gigabytes_per_pass, const char* copy, const char* add, const char* triad)
{
    return std::to_string(gigabytes_per_pass) + "Gb per pass mode\n\nINTEGER   Copy:      " + copy
        + " Mb/s\nINTEGER   Add:       " + add + " Mb/s\nINTEGER   Triad:     " + triad + " Mb/s\n";
}

TEST(CsvText, WritesOneRowPerMeasurementWithItsUnitsAndBounds)
{
    const std::vector<SavedRun> runs{
        parsed("a.txt",
               "4Gb per pass mode\n"
               "INTEGER | WRITING      1 Kb block: 74547.20 Mb/s\n"
               "INTEGER | WRITING      2 Kb block: 30427.43 Mb/s\n"
               "FL-POINT | READING 1048576 Kb block: Inf Mb/s\n"
               "FL-POINT  Scale:     NaN Mb/s\n"),
        parsed("runs, \"second\".txt", "INTEGER   AVERAGE:   12639.20 Mb/s\n"),
        parsed("b.txt", "INTEGER | WRITING      1 Kb block: 74547.20 Mb/s\n"), // no pass size: no units
    };
    EXPECT_EQ(csv_text(compared(runs)),
              "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu,noise\n"
              "a.txt,FIXsweep,writing,1,74547.20,5,62122.67,93184.00,,,\n"
              "a.txt,FIXsweep,writing,2,30427.43,,,,,,\n"
              "a.txt,REALsweep,reading,1048576,Inf,0,372736.00,Inf,,,\n"
              "a.txt,REALflow,scale,,NaN,,,,,,\n"
              "\"runs, \"\"second\"\".txt\",FIXflow,average,,12639.20,,,,,,\n"
              "b.txt,FIXsweep,writing,1,74547.20,,,,,,\n");
}

TEST(CsvText, KeepsEachRateTextAsReadAndGivesAnAverageItsKernelsBounds)
{
    // A text the report would write otherwise (a long run of digits, as a
    // tool other than vantrel might save) stays as the input has it.
    SavedRun run = parsed("a.txt",
                          kernel_text(4, "7454.72", "7454.72", "7454.72")
                              + "INTEGER   Scale:     7454.72 Mb/s\n"
                                "INTEGER   AVERAGE:   7454.72 Mb/s\n");
    run.rate_texts[{Benchmark::fix_flow, Operation::copy, 0}] = "7454.720";
    const std::vector<std::string> lines = lines_of(csv_text(compared({run})));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "a.txt,FIXflow,copy,,7454.720,,,,,,") << "7454.720 is no text vantrel prints";
    // Average of the bounds of copy (none) and the rest: none.
    EXPECT_EQ(lines[5], "a.txt,FIXflow,average,,7454.72,,,,,,");
}

TEST(CsvText, HoldsEveryResultLineOfTwoSavedRuns)
{
    const std::vector<std::string> lines
        = lines_of(csv_text(compared({parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")})));
    for (const std::string& line : lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 10) << line;
    }
    ASSERT_EQ(lines.size(), 1u + 22u + 21u);
    EXPECT_EQ(lines[1], "machine-a.txt,FIXsweep,writing,1,31061.33,12,28672.00,33885.09,,,");
    EXPECT_EQ(lines[22], "machine-a.txt,REALflow,average,,NaN,,,,,,") << "vantrel's order within a run";
    EXPECT_EQ(lines[23], "machine-b.txt,FIXsweep,writing,1,24441.70,61,24047.48,24849.07,,,");
    EXPECT_EQ(lines.back(), "machine-b.txt,FIXflow,average,,9863.49,,,,,,");
}

TEST(CsvText, EndsEachRowWithTheMachinesCpuModelCpuAndNoise)
{
    SavedRun run = parsed("a.txt", kernel_text(4, "7454.72", "7454.72", "7454.72"));
    MachineFacts machine
        = read_machine_file("cpu model: AMD EPYC 7B13, 64-Core\ncpu: 9\nnoise: disturbed by other work\n").machine;
    const Comparison comparison
        = build_comparison({run, run}, make_series(2, 1), {machine, std::nullopt}, false, default_tolerance_percent);
    const std::vector<std::string> lines = lines_of(csv_text(comparison));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1],
              "a.txt,FIXflow,copy,,7454.72,100,7380.91,7530.02,\"AMD EPYC 7B13, 64-Core\",9,disturbed by other work");
    EXPECT_EQ(lines[4], "a.txt,FIXflow,copy,,7454.72,100,7380.91,7530.02,,,") << "no machine file";
    // The help lists the columns as they are.
    std::string help = report_usage_text();
    std::erase(help, ' ');
    std::erase(help, '\n');
    EXPECT_NE(help.find(csv_header), std::string::npos);
}

TEST(CsvText, WithRepeatsWritesEachGroupsMediansThenItsLevels)
{
    // Two groups of two runs: FIXflow Copy and Add at 1 Gb per pass.
    const std::vector<SavedRun> runs{parsed("a1.txt", kernel_text(1, "7454.72", "7454.72", "Inf")),
                                     parsed("a2.txt", kernel_text(1, "7158.32", "7454.72", "Inf")),
                                     parsed("b1.txt", kernel_text(1, "14909.44", "7454.72", "Inf")),
                                     parsed("b2.txt", kernel_text(1, "14336.00", "7454.72", "Inf"))};
    EXPECT_EQ(repeats_csv_text(compared(runs, 2)),
              "group,inputs,benchmark,operation,block_kb,level,median_mb_per_s,minimum_mb_per_s,maximum_mb_per_s,"
              "spread_percent,runs\n"
              "1,\"a1.txt, a2.txt (1Gb per pass)\",FIXflow,copy,,,7306.52,7158.32,7454.72,4.1,2/2\n"
              "1,\"a1.txt, a2.txt (1Gb per pass)\",FIXflow,add,,,7454.72,7454.72,7454.72,0.0,2/2\n"
              "1,\"a1.txt, a2.txt (1Gb per pass)\",FIXflow,triad,,,Inf,,,,0/2\n"
              "2,\"b1.txt, b2.txt (1Gb per pass)\",FIXflow,copy,,,14622.72,14336.00,14909.44,3.9,2/2\n"
              "2,\"b1.txt, b2.txt (1Gb per pass)\",FIXflow,add,,,7454.72,7454.72,7454.72,0.0,2/2\n"
              "2,\"b1.txt, b2.txt (1Gb per pass)\",FIXflow,triad,,,Inf,,,,0/2\n");
    // With machine files, each level's rate of each sweep follows its rows.
    const std::vector<std::string> names{"long-1.txt", "long-2.txt", "long-3.txt"};
    std::vector<SavedRun> long_runs;
    std::vector<std::optional<MachineFacts>> machines;
    for (const std::string& name : names) {
        long_runs.push_back(parsed_fixture(name));
        machines.emplace_back(read_machine_file(read_file(fixture(machine_path(name)))).machine);
    }
    const std::vector<std::string> lines
        = lines_of(repeats_csv_text(build_comparison(long_runs, make_series(3, 0), machines, true, 10)));
    const auto first_level = std::find_if(
        lines.begin(), lines.end(), [](const std::string& line) { return line.find(",,L1d,") != std::string::npos; });
    ASSERT_NE(first_level, lines.end());
    EXPECT_TRUE(first_level->ends_with(",FIXsweep,writing,,L1d,23479.43,,,12.5,3/3")) << *first_level;
    EXPECT_EQ(lines.end() - first_level, 4 * 4) << "four levels of four sweeps, last";
}

TEST(CsvText, OnATerminalControlBytesAreEscaped)
{
    EXPECT_EQ(terminal_csv_text("a\x1b]0;title\x07.txt,FIXflow\nb\xe2\x81\xa6.txt,\xc2\x9b"
                                "2J\n"),
              "a\\033]0;title\\007.txt,FIXflow\nb\\342\\201\\246.txt,\\302\\2332J\n");
    // Through the program: to a terminal escaped, to a pipe as given.
    const ScratchDirectory directory;
    const std::string name = directory.path + "/run\x1b[2J.txt";
    write_file(name, kernel_text(1, "7454.72", "7454.72", "7454.72"));
    RunSetup terminal;
    terminal.output = Sink::terminal;
    const ProgramRun shown = run_report({"--csv", name}, terminal);
    ASSERT_EQ(shown.exit_status, 0) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("run\\033[2J.txt,FIXflow,copy"), std::string::npos) << shown.out;
    const ProgramRun piped = run_report({"--csv", name});
    EXPECT_NE(piped.out.find("run\x1b[2J.txt,FIXflow,copy"), std::string::npos) << piped.out;
}

} // namespace
