// The CSV: one row per result line of each input, with its clock units and
// bounds, each rate text as read, and the CPU of the input's machine file.
#include <gtest/gtest.h>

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
              "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu\n"
              "a.txt,FIXsweep,writing,1,74547.20,5,62122.67,93184.00,,\n"
              "a.txt,FIXsweep,writing,2,30427.43,,,,,\n"
              "a.txt,REALsweep,reading,1048576,Inf,0,372736.00,Inf,,\n"
              "a.txt,REALflow,scale,,NaN,,,,,\n"
              "\"runs, \"\"second\"\".txt\",FIXflow,average,,12639.20,,,,,\n"
              "b.txt,FIXsweep,writing,1,74547.20,,,,,\n");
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
    EXPECT_EQ(lines[1], "a.txt,FIXflow,copy,,7454.720,,,,,") << "7454.720 is no text vantrel prints";
    // Average of the bounds of copy (none) and the rest: none.
    EXPECT_EQ(lines[5], "a.txt,FIXflow,average,,7454.72,,,,,");
}

TEST(CsvText, HoldsEveryResultLineOfTwoSavedRuns)
{
    const std::vector<std::string> lines
        = lines_of(csv_text(compared({parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")})));
    for (const std::string& line : lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 9) << line;
    }
    ASSERT_EQ(lines.size(), 1u + 22u + 21u);
    EXPECT_EQ(lines[1], "machine-a.txt,FIXsweep,writing,1,31061.33,12,28672.00,33885.09,,");
    EXPECT_EQ(lines[22], "machine-a.txt,REALflow,average,,NaN,,,,,") << "vantrel's order within a run";
    EXPECT_EQ(lines[23], "machine-b.txt,FIXsweep,writing,1,24441.70,61,24047.48,24849.07,,");
    EXPECT_EQ(lines.back(), "machine-b.txt,FIXflow,average,,9863.49,,,,,");
}

TEST(CsvText, EndsEachRowWithTheMachinesCpuModelAndCpu)
{
    SavedRun run = parsed("a.txt", kernel_text(4, "7454.72", "7454.72", "7454.72"));
    MachineFacts machine = read_machine_file("cpu model: AMD EPYC 7B13, 64-Core\ncpu: 9\n").machine;
    const Comparison comparison
        = build_comparison({run, run}, make_series(2, 1), {machine, std::nullopt}, false, default_tolerance_percent);
    const std::vector<std::string> lines = lines_of(csv_text(comparison));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "a.txt,FIXflow,copy,,7454.72,100,7380.91,7530.02,\"AMD EPYC 7B13, 64-Core\",9");
    EXPECT_EQ(lines[4], "a.txt,FIXflow,copy,,7454.72,100,7380.91,7530.02,,") << "no machine file";
    // The help lists the columns as they are.
    std::string help = report_usage_text();
    std::erase(help, ' ');
    std::erase(help, '\n');
    EXPECT_NE(help.find(csv_header), std::string::npos);
}

} // namespace
