// The side-by-side table with each rate's clock uncertainty, the repeats'
// figures, the notes on coarse lines and on lines that ran no repetition,
// and the plateaus, for inputs whose rows differ: a block only one input
// has, a kernel set only one ran, Inf and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "report/options.h"
#include "report/read/parse.h"
#include "report/view/svg.h"
#include "report/view/table.h"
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

TEST(TableText, SetsTwoInputsSideBySideWithTheirClockUncertainty)
{
    // machine-a's rates are partly made up: a text no whole count of units
    // prints (30427.43 at 4096 Mb) has no bounds, and shows "-".
    const Comparison comparison = compared({parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")});
    EXPECT_EQ(legend_text(comparison),
              "[1] machine-a.txt (4Gb per pass)\n"
              "[2] machine-b.txt (16Gb per pass)\n");
    const std::string table = table_text(comparison);
    EXPECT_EQ(table,
              "benchmark  operation  block KiB  [1] MiB/s  clock +/-%  [2] MiB/s  clock +/-%  [2]/[1]\n"
              "FIXsweep   writing            1   31061.33         9.1   24441.70         1.7    0.79\n"
              "FIXsweep   writing            2   30427.43           -   24047.48         1.6    0.79\n"
              "FIXsweep   writing            4   15530.67         4.3   23665.78         1.6    1.52\n"
              "FIXsweep   writing            8          -           -   11832.89         0.8       -\n"
              "FIXsweep   reading            1   35498.67           -   46592.00         3.2    1.31\n"
              "FIXsweep   reading            2   34673.12           -   45180.12         3.1    1.30\n"
              "FIXsweep   reading            4   17749.33         5.0   43851.29         3.0    2.47\n"
              "FIXsweep   reading            8          -           -   21925.65         1.5       -\n"
              "REALsweep  writing            1        Inf           -   23665.78         1.6       -\n"
              "REALsweep  writing            2   46592.00        14.3   23296.00         1.6    0.50\n"
              "REALsweep  writing            4   23296.00         6.7   22937.60         1.6    0.98~\n"
              "REALsweep  writing            8          -           -   11468.80         0.8       -\n"
              "REALsweep  reading            1   49698.13           -   46592.00         3.2    0.94\n"
              "REALsweep  reading            2   48094.97           -   48094.97         3.3    1.00~\n"
              "REALsweep  reading            4   24047.48           -   46592.00         3.2    1.94\n"
              "REALsweep  reading            8          -           -   23296.00         1.6       -\n"
              "FIXflow    copy                   12288.00           -    9557.33         0.3    0.78\n"
              "FIXflow    scale                  12136.30           -    9681.45         0.3    0.80\n"
              "FIXflow    add                    13107.20           -   10073.95         0.2    0.77\n"
              "FIXflow    triad                  13025.28           -   10141.21           -    0.78\n"
              "FIXflow    average                12639.20           -    9863.49           -    0.78\n"
              "REALflow   copy                   11915.64           -          -           -       -\n"
              "REALflow   scale                       NaN           -          -           -       -\n"
              "REALflow   add                    13107.20           -          -           -       -\n"
              "REALflow   triad                  12945.38           -          -           -       -\n"
              "REALflow   average                     NaN           -          -           -       -\n");
    // Within the noise where the intervals meet: 23296.00 at 6.7% reaches
    // down to 21742.93, below 22937.60; and 48094.97 without units is a
    // point inside the other's 3.3%. Apart at 1 Kb: 31061.33 at 12 units
    // reaches down to 28672.00 (13 units), 24441.70 up to 24849.07.
    EXPECT_EQ(verdict_text(comparison),
              "~ after a ratio: within the noise, the two rates' clock intervals meet\n"
              "[2] against [1]: faster in 5 rows, slower in 9, within the noise in 2\n");
    // 46592.00 at 4096 Mb is 8 units: 53248 at 7 units is 14.3% above it.
    EXPECT_EQ(comparison.inputs[0].rates[9].clock->elapsed_units, 8u);
}

TEST(NotesText, NamesTheCoarseLinesOfEachInputAndThePassSizeThatAvoidsThem)
{
    const Comparison comparison = compared({parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")});
    // machine-a: 12, 24, 21, 8 and 16 units and an Inf line; REALsweep
    // writing 2 Kb, read as 8 units, lasted more than 7, and may run 15%
    // faster (the recorder's margin for sweeps): 4 × 100 × 1.15 / 7 = 65.7,
    // so -g 66. machine-b: 31 units at -g 16 lasted more than 30: 16 × 100 ×
    // 1.15 / 30 = 61.3, so -g 62.
    EXPECT_EQ(notes_text(comparison),
              "machine-a.txt: 6 lines under 100 clock units (worst +/-14.3%), 1 of them Inf (under one unit);"
              " -g 66 would time every finite line for 100 units or more\n"
              "machine-b.txt: 14 lines under 100 clock units (worst +/-3.3%);"
              " -g 62 would time every line for 100 units or more\n");
    const Comparison fine = compared({parsed("fine.txt", kernel_text(4, "7454.72", "7454.72", "7454.72"))});
    EXPECT_EQ(notes_text(fine), "") << "100 units and 150 units are fine";
    // Copy in 1 unit may have lasted next to none: no -g follows from it.
    const Comparison one_unit = compared({parsed("one.txt", kernel_text(4, "745472.00", "7454.72", "14909.44"))});
    EXPECT_EQ(notes_text(one_unit),
              "one.txt: 2 lines under 100 clock units (worst +/-Inf%); 1 line of 1 unit, which may have lasted"
              " next to none: rerun with a larger -g to size it\n");
    // Each output of a file is sized from its own pass size (its 48 sweep
    // lines and 8 kernel lines; an average has no units): the sweeps' 2
    // units at -g 1 need -g 115 with their 15% margin, the kernels' 9 units
    // at -g 2 (FL-POINT Copy, 4096 × 91 / 41415.11) 2 × 100 × 2 / 8 = 50
    // with theirs of twice the rate.
    EXPECT_EQ(notes_text(compared({parsed_fixture("two-outputs.txt")})),
              "two-outputs.txt: 56 lines under 100 clock units (worst +/-100.0%); -g 115 for the output at -g 1,"
              " -g 50 for the output at -g 2 would time every line for 100 units or more\n");
}

TEST(SingleRunText, SaysOnceThatOnlyTheClocksUncertaintyIsKnown)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")};
    EXPECT_EQ(single_run_text(compared(runs)),
              "One run per input: only the clock's uncertainty is known (clock +/-%); the machine's\n"
              "own noise is often larger. Record repeats (vantrel-record --runs 3) and compare\n"
              "them with --repeats to see it.\n");
    EXPECT_EQ(single_run_text(compared(runs, 2)), "") << "repeats show the machine's noise";
}

TEST(TableText, ShowsRepeatsByMedianSpreadAndClockSideBySide)
{
    // [1]: three runs at -g 4 of 100, 110, 90 units (Copy) and 150, 160,
    // 140 (Add); [2]: -g 4, 8, 4 runs of 50, 100, 52 and 75, 150, 81
    // units, so the header names each pass size.
    const std::vector<SavedRun> runs{
        parsed("r1", kernel_text(4, "7454.72", "7454.72", "Inf")),
        parsed("r2", kernel_text(4, "6777.02", "6988.80", "Inf")),
        parsed("r3", kernel_text(4, "8283.02", "7987.20", "NaN")),
        parsed("r4", kernel_text(4, "14909.44", "14909.44", "Inf")),
        parsed("r5", kernel_text(8, "14909.44", "14909.44", "Inf")),
        parsed("r6", kernel_text(4, "14336.00", "13805.04", "Inf")),
    };
    const Comparison comparison = compared(runs, 3);
    EXPECT_EQ(legend_text(comparison),
              "[1] r1, r2, r3 (4Gb per pass)\n"
              "[2] r4 (4Gb per pass), r5 (8Gb per pass), r6 (4Gb per pass)\n");
    // Copy [1]: spread (8283.02 - 6777.02) / 7454.72 = 20.2%; the widest
    // clock side is at 90 units, 90 / 89: 1.1%. Add [2]: 1 - 75 / 81 = 7.4%
    // spread against 75 / 74: 1.4% of clock, so the spread dominates.
    // Without --wide: the median, the spread and the runs.
    EXPECT_EQ(table_text(comparison),
              "benchmark  operation  block KiB  [1] median  spread %  runs  [2] median  spread %  runs  [2]/[1]\n"
              "FIXflow    copy                     7454.72      20.2   3/3    14909.44       3.8   3/3    2.00\n"
              "FIXflow    add                      7454.72      13.4   3/3    14909.44       7.4   3/3    2.00\n"
              "FIXflow    triad                        Inf         -   0/3         Inf         -   0/3       -\n");
    EXPECT_EQ(table_text(comparison, true),
              "benchmark  operation  block KiB  [1] median      min      max  spread %  clock %  runs  [2] median"
              "       min       max  spread %  clock %  runs  [2]/[1]\n"
              "FIXflow    copy                     7454.72  6777.02  8283.02      20.2      1.1   3/3    14909.44"
              "  14336.00  14909.44       3.8      2.0   3/3    2.00\n"
              "FIXflow    add                      7454.72  6988.80  7987.20      13.4      0.7   3/3    14909.44"
              "  13805.04  14909.44       7.4      1.4   3/3    2.00\n"
              "FIXflow    triad                        Inf        -        -         -        -   0/3         Inf"
              "         -         -         -        -   0/3       -\n");
    EXPECT_EQ(make_series(4, 0).size(), 1u) << "--repeats without a count takes every input";
}

TEST(PlateauText, SummarisesEachSweepOfEachInput)
{
    EXPECT_EQ(plateau_text(compared({parsed_fixture("steps.txt")})),
              "Plateaus: two or more block sizes whose rates stay within 10% of their median\n"
              "or within their clock bounds; a step down is a fall beyond both that stays below\n"
              "up to the next plateau or the end\n"
              "[1] FIXsweep writing\n"
              "        1 ..      32 KiB    30025.00 MiB/s\n"
              "       64 ..     512 KiB    20015.00 MiB/s\n"
              "     1024 ..    8192 KiB    11980.00 MiB/s\n"
              "    32768 ..   65536 KiB     6000.00 MiB/s\n"
              "  steps down: falls 33% from 1..32 KiB to 64..512 KiB, between 32 and 64 KiB\n"
              "  steps down: falls 40% from 64..512 KiB to 1024..8192 KiB, between 512 and 1024 KiB\n"
              "  steps down: falls 50% from 1024..8192 KiB to 32768..65536 KiB, between 8192 and 16384 KiB\n"
              "[1] FIXsweep reading\n"
              "        1 ..      16 KiB    40000.00 MiB/s\n"
              "  steps down: none\n");
    EXPECT_EQ(plateau_text(compared({parsed("k.txt", "INTEGER   Copy:      1.50 Mb/s\n")})), "")
        << "no sweep, no summary";
}

std::string notes_for(const std::string& output)
{
    std::istringstream input(output);
    Result<SavedRun> run = parse_run(input, "big.txt");
    EXPECT_TRUE(run.value) << run.failure.message;
    const std::vector<SavedRun> runs{*run.value};
    return notes_text(build_comparison(runs, make_series(1, 1), {std::nullopt}, false, 10));
}

TEST(Repetition, ABlockLargerThanThePassIsNamedNotTakenForAShortRun)
{
    const std::string head = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n1Gb per pass mode\n\n";
    // 1 Gb per pass: the 1048576 Kb block is repeated once (6 units), the 2097152 Kb
    // block never; its timed run was empty, and printed Inf or a rate of
    // whatever clock step it happened to cross.
    const std::string lines = "INTEGER | WRITING 1048576 Kb block: 15530.67 Mb/s\n"
                              "INTEGER | WRITING 2097152 Kb block: Inf Mb/s\n"
                              "INTEGER | READING 1048576 Kb block: 15530.67 Mb/s\n"
                              "INTEGER | READING 2097152 Kb block: 18636.80 Mb/s\n";
    EXPECT_EQ(notes_for(head + lines),
              "big.txt: 2 lines under 100 clock units (worst +/-20.0%); -g 23 would time every line for 100 units or "
              "more\n"
              "big.txt: 2 sweep lines of 2097152 KiB blocks and up: no repetition: the block is larger than -g 1 "
              "gigabytes, so their rates time nothing\n");
    // At 2 Gb per pass every block is repeated: an Inf line is then a
    // timed run under one clock unit.
    const std::string two = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n2Gb per pass mode\n\n"
                            "INTEGER | WRITING 2097152 Kb block: Inf Mb/s\n";
    EXPECT_EQ(notes_for(two), "big.txt: 1 line under 100 clock units, 1 of them Inf (under one unit)\n");
}

TEST(Disturbed, ADisturbedInputIsNamedAndItsVerdictsSaySo)
{
    // b.txt ran while other work took half its CPU: twice as slow, and the
    // report says whose verdicts those are.
    const std::vector<SavedRun> runs{parsed("a.txt", kernel_text(1, "7454.72", "7454.72", "7454.72")),
                                     parsed("b.txt", kernel_text(1, "3727.36", "3727.36", "7454.72"))};
    MachineFacts quiet;
    quiet.cpu_model = "AMD EPYC";
    quiet.noise = "quiet";
    MachineFacts disturbed = quiet;
    disturbed.noise = "disturbed by other work";
    disturbed.other_work = "25.45 s in 50.50 s (50.4 %)";
    const Comparison comparison
        = build_comparison(runs, make_series(2, 1), {quiet, disturbed}, false, default_tolerance_percent);
    EXPECT_EQ(legend_text(comparison),
              "[1] a.txt (1Gb per pass)\n    AMD EPYC\n[2] b.txt (1Gb per pass)\n"
              "    AMD EPYC; disturbed by other work (25.45 s in 50.50 s (50.4 %))\n");
    const std::vector<std::string> table = lines_of(table_text(comparison));
    EXPECT_EQ(table[1].substr(table[1].size() - 5), "0.50?") << table[1];
    EXPECT_EQ(table[3].substr(table[3].size() - 5), "1.00~") << table[3];
    const std::vector<std::string> verdicts = lines_of(verdict_text(comparison));
    EXPECT_EQ(verdicts.back(),
              "[2] against [1]: faster in 0 rows, slower in 2, within the noise in 1; disturbed: b.txt");
    EXPECT_NE(svg_chart(comparison).find("AMD EPYC; disturbed by other work (25.45 s in 50.50 s (50.4 %))"),
              std::string::npos)
        << "the chart's caption names it too";
    // Quiet on both sides: no mark, no name.
    const Comparison calm = build_comparison(runs, make_series(2, 1), {quiet, quiet}, false, default_tolerance_percent);
    EXPECT_EQ(lines_of(table_text(calm))[1].back(), '0');
    EXPECT_EQ(lines_of(verdict_text(calm)).back(),
              "[2] against [1]: faster in 0 rows, slower in 2, within the noise in 1");
}

TEST(LevelsText, ALevelBeyondEveryMIsSaidToBeOutOfReach)
{
    // Memory beyond an L3 of 786432 Kb starts at 3145728 Kb: its first
    // power of two, 4194304 Kb, needs -m 4096, which vantrel refuses.
    MachineFacts machine;
    machine.caches
        = {{1, CacheType::data, 48, 1}, {2, CacheType::unified, 1024, 1}, {3, CacheType::unified, 786432, 15}};
    const std::vector<SavedRun> runs{parsed_fixture("short-1.txt")};
    const std::string text
        = levels_text(build_comparison(runs, make_series(1, 1), {machine}, false, default_tolerance_percent));
    EXPECT_NE(
        text.find("  memory: not reached (its block sizes start at 4194304 KiB); vantrel's sweeps cannot reach it: "
                  "their largest block is 2097152 KiB\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("-m 4096"), std::string::npos) << text;
    // An L3 of 32768 Kb: -m 128 reaches memory, as before.
    machine.caches.back().size_kb = 32768;
    EXPECT_NE(levels_text(build_comparison(runs, make_series(1, 1), {machine}, false, default_tolerance_percent))
                  .find("-m 128 reaches it"),
              std::string::npos);
}

TEST(SvgCaption, MachineTextIsEscapedAsNamesAre)
{
    // A first strong isolate (U+2068) and a C1 control (U+0085) in the CPU
    // model, an escape in the compiler: none reaches the chart raw.
    MachineFacts machine;
    machine.cpu_model = "EPYC \xe2\x81\xa8"
                        "fake\xc2\x85";
    machine.compiler = "gcc\x1b[31m";
    const std::vector<SavedRun> runs{parsed("a.txt", kernel_text(1, "7454.72", "7454.72", "7454.72"))};
    const std::string svg = svg_chart(build_comparison(runs, make_series(1, 1), {machine}, false, 10));
    EXPECT_NE(svg.find("EPYC \\342\\201\\250fake\\302\\205"), std::string::npos);
    EXPECT_NE(svg.find("gcc\\033[31m"), std::string::npos);
    for (const char* raw : {"\xe2\x81\xa8", "\xc2\x85", "\x1b"}) {
        EXPECT_EQ(svg.find(raw), std::string::npos) << raw;
    }
}

} // namespace
