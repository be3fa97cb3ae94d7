// The side-by-side table, the repeats statistics and the CSV, for inputs
// whose rows differ: a block only one input has, a kernel set only one ran,
// Inf and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "command_run.h"
#include "report/csv.h"
#include "report/parse.h"
#include "report/table.h"

namespace {

// Parses text under a given input name. The message after EXPECT_FALSE is evaluated only when the
// check fails, so the error is dereferenced only when there is one.
SavedRun parsed(const std::string& name, const std::string& text)
{
    std::istringstream input(text);
    ParseOutcome outcome = parse_run(input, name);
    EXPECT_FALSE(outcome.error) << name << ": " << outcome.error->message;
    return outcome.run;
}

SavedRun parsed_fixture(const std::string& name)
{
    return parsed(name, read_file(fixture(name)));
}

TEST(TableText, SetsTwoInputsSideBySideWithTheirRatio)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")};
    // With one repeat each run is a series of its own, so the columns [1] and [2] are the two
    // files.
    const std::vector<Series> series = make_series(runs.size(), 1);
    EXPECT_EQ(legend_text(runs, series),
              "[1] machine-a.txt (4Gb per pass)\n"
              "[2] machine-b.txt (16Gb per pass)\n");
    // Rows are the union of both inputs: block 8 exists only in the second and REALflow only in
    // the first, and the absent side shows a dash. The ratio divides the second by the first,
    // 24441.70 / 31061.33 = 0.79, and is a dash when either rate is absent or not finite. Inf and
    // NaN themselves are still printed.
    EXPECT_EQ(table_text(runs, series, false),
              "benchmark  operation  block Kb  [1] Mb/s  [2] Mb/s  [2]/[1]\n"
              "FIXsweep   writing           1  31061.33  24441.70     0.79\n"
              "FIXsweep   writing           2  30427.43  24047.48     0.79\n"
              "FIXsweep   writing           4  15530.67  23665.78     1.52\n"
              "FIXsweep   writing           8         -  11832.89        -\n"
              "FIXsweep   reading           1  35498.67  46592.00     1.31\n"
              "FIXsweep   reading           2  34673.12  45180.12     1.30\n"
              "FIXsweep   reading           4  17749.33  43851.29     2.47\n"
              "FIXsweep   reading           8         -  21925.65        -\n"
              "REALsweep  writing           1       Inf  23665.78        -\n"
              "REALsweep  writing           2  46592.00  23296.00     0.50\n"
              "REALsweep  writing           4  23296.00  22937.60     0.98\n"
              "REALsweep  writing           8         -  11468.80        -\n"
              "REALsweep  reading           1  49698.13  46592.00     0.94\n"
              "REALsweep  reading           2  48094.97  48094.97     1.00\n"
              "REALsweep  reading           4  24047.48  46592.00     1.94\n"
              "REALsweep  reading           8         -  23296.00        -\n"
              "FIXflow    copy                 12288.00   9557.33     0.78\n"
              "FIXflow    scale                12136.30   9681.45     0.80\n"
              "FIXflow    add                  13107.20  10073.95     0.77\n"
              "FIXflow    triad                13025.28  10141.21     0.78\n"
              "FIXflow    average              12639.20   9863.49     0.78\n"
              "REALflow   copy                 11915.64         -        -\n"
              "REALflow   scale                     NaN         -        -\n"
              "REALflow   add                  13107.20         -        -\n"
              "REALflow   triad                12945.38         -        -\n"
              "REALflow   average                   NaN         -        -\n");
}

// Six runs of FIXflow as two machines of three repeats each.
std::vector<SavedRun> repeated_runs()
{
    const double nan = NAN;
    const double inf = INFINITY;
    // Marks a rate to leave out of the run altogether, which is a different case from a NaN that
    // was measured. No real rate in the table may be -1.
    const double missing = -1;
    // One row per run; the first three rows form one machine and the last three the other. The
    // first machine has the awkward cases: a NaN, an absent rate, and a triad without a finite
    // value.
    const double rates[6][3] = {
        // copy, add, triad
        {100, 100, inf}, {110, nan, inf}, {90, missing, nan}, {200, 300, 50}, {190, 320, 70}, {230, 310, 60},
    };
    std::vector<SavedRun> runs;
    for (int run = 0; run < 6; ++run) {
        SavedRun made;
        made.name = "run-" + std::to_string(run + 1);
        const Operation tests[3] = {Operation::copy, Operation::add, Operation::triad};
        for (int test = 0; test < 3; ++test) {
            // NaN compares unequal to everything, so it passes this test and is stored like a
            // normal rate.
            if (rates[run][test] != missing) {
                // The kernels have no block size, so the key holds 0 there. Lookups in the tests
                // below must use the same 0.
                made.rates_mb_per_s[{Benchmark::fix_flow, tests[test], 0}] = rates[run][test];
            }
        }
        runs.push_back(made);
    }
    return runs;
}

TEST(Summarize, TakesTheStatisticsOfFiniteRatesOnly)
{
    const std::vector<SavedRun> runs = repeated_runs();
    // A series holds indices into runs, here the three repeats of the first machine.
    const Series first{{0, 1, 2}};
    const Summary copy = summarize(runs, first, {Benchmark::fix_flow, Operation::copy, 0});
    EXPECT_EQ(copy.present_count, 3u);
    EXPECT_EQ(copy.finite_count, 3u);
    EXPECT_EQ(copy.median_mb_per_s, 100);
    EXPECT_EQ(copy.minimum_mb_per_s, 90);
    EXPECT_EQ(copy.maximum_mb_per_s, 110);
    // The spread is the range as a share of the median: (110 - 90) / 100 is 20 percent.
    EXPECT_DOUBLE_EQ(*spread_percent(copy), 20);

    const Summary add = summarize(runs, first, {Benchmark::fix_flow, Operation::add, 0});
    // The rates are 100, NaN and absent: NaN counts as present but not as finite, so the two
    // counts differ and the median comes from the 100 alone.
    EXPECT_EQ(add.present_count, 2u);
    EXPECT_EQ(add.finite_count, 1u);
    EXPECT_EQ(add.median_mb_per_s, 100);

    // The rates are Inf, Inf and NaN. With nothing finite to take a median of, the first of them
    // is passed on so that the table can show it, and there is no spread.
    const Summary triad = summarize(runs, first, {Benchmark::fix_flow, Operation::triad, 0});
    EXPECT_EQ(triad.finite_count, 0u);
    EXPECT_TRUE(std::isinf(triad.median_mb_per_s)) << "the first rate present stands";
    EXPECT_FALSE(spread_percent(triad));

    // The input is unsorted on purpose. Sorted it is 1, 2, 3, 10, and an even count takes the mean
    // of the middle two, (2 + 3) / 2.
    EXPECT_EQ(median_of({10, 1, 3, 2}), 2.5);
    EXPECT_EQ(median_of({7}), 7);
}

TEST(TableText, ShowsRepeatsByMedianMinimumMaximumAndSpread)
{
    const std::vector<SavedRun> runs = repeated_runs();
    // Six runs in groups of three, taken in order, give two series.
    const std::vector<Series> series = make_series(runs.size(), 3);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(legend_text(runs, series),
              "[1] run-1, run-2, run-3\n"
              "[2] run-4, run-5, run-6\n");
    // The runs column sets finite rates against the repeats in the series, so add shows 1/3
    // although two of its rates are present. The second add has a spread of (320 - 300) / 310 =
    // 6.5 percent, and its ratio compares medians, 310 / 100 = 3.10. A median of Inf leaves
    // minimum, maximum, spread and ratio as dashes. Kernels that no run holds, such as scale, get
    // no row.
    EXPECT_EQ(table_text(runs, series, true),
              "benchmark  operation  block Kb  [1] median     min     max  spread %  runs  [2] median     min     max"
              "  spread %  runs  [2]/[1]\n"
              "FIXflow    copy                     100.00   90.00  110.00      20.0   3/3      200.00  190.00  230.00"
              "      20.0   3/3     2.00\n"
              "FIXflow    add                      100.00  100.00  100.00       0.0   1/3      310.00  300.00  320.00"
              "       6.5   3/3     3.10\n"
              "FIXflow    triad                       Inf       -       -         -   0/3       60.00   50.00   70.00"
              "      33.3   3/3        -\n");
    EXPECT_EQ(make_series(4, 0).size(), 1u) << "--repeats without a count takes every input";
}

TEST(CsvText, WritesOneRowPerMeasurement)
{
    // The lines cover both element types, sweeps and kernels, the two non-finite spellings, and a
    // file name with a comma and quotes.
    const std::vector<SavedRun> runs{
        parsed("a.txt",
               "INTEGER | WRITING      1 Kb block: 31061.33 Mb/s\n"
               "FL-POINT | READING 1048576 Kb block: Inf Mb/s\n"
               "FL-POINT  Scale:     NaN Mb/s\n"),
        parsed("runs, \"second\".txt", "INTEGER   AVERAGE:   12639.20 Mb/s\n"),
    };
    // The name with a comma and quotes is wrapped in quotes, with its inner quotes doubled. Kernel
    // rows leave block_kb empty but keep its comma, so the columns stay aligned.
    EXPECT_EQ(csv_text(runs),
              "input,benchmark,operation,block_kb,rate_mb_per_s\n"
              "a.txt,FIXsweep,writing,1,31061.33\n"
              "a.txt,REALsweep,reading,1048576,Inf\n"
              "a.txt,REALflow,scale,,NaN\n"
              "\"runs, \"\"second\"\".txt\",FIXflow,average,,12639.20\n");
}

TEST(CsvText, HoldsEveryResultLineOfTwoSavedRuns)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")};
    std::istringstream csv(csv_text(runs));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(csv, line)) {
        lines.push_back(line);
        // Four commas mean five fields, in the header as well. Counting them works here because
        // neither fixture name contains a comma.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
    }
    // The header, then 12 sweep and 10 kernel rows for the first input, and 16 and 5 for the
    // second. The assertion is fatal because the lines below index into the list.
    ASSERT_EQ(lines.size(), 1u + 22u + 21u);
    EXPECT_EQ(lines[1], "machine-a.txt,FIXsweep,writing,1,31061.33");
    EXPECT_EQ(lines[22], "machine-a.txt,REALflow,average,,NaN") << "vantrel's order within a run";
    EXPECT_EQ(lines[23], "machine-b.txt,FIXsweep,writing,1,24441.70");
    EXPECT_EQ(lines.back(), "machine-b.txt,FIXflow,average,,9863.49");
}

TEST(PlateauText, SummarisesEachSweepOfEachInput)
{
    const std::vector<SavedRun> runs{parsed_fixture("steps.txt")};
    // The tolerance of 10 passed in appears in the heading. The reading sweep shows that a plateau
    // may end, here at 16 Kb, without a step down being reported.
    EXPECT_EQ(plateau_text(runs, make_series(1, 1), 10),
              "Plateaus: two or more block sizes whose rates hold within 10% of their median\n"
              "[1] FIXsweep writing\n"
              "        1 ..      32 Kb    30025.00 Mb/s\n"
              "       64 ..     512 Kb    20015.00 Mb/s\n"
              "     1024 ..    8192 Kb    11980.00 Mb/s\n"
              "    32768 ..   65536 Kb     6000.00 Mb/s\n"
              "  steps down after: 32 Kb, 512 Kb, 8192 Kb\n"
              "[1] FIXsweep reading\n"
              "        1 ..      16 Kb    40000.00 Mb/s\n"
              "  steps down after: none\n");
    // A run with kernels but no sweep must give an empty string, without even the heading.
    const std::vector<SavedRun> kernels_only{parsed("k.txt", "INTEGER   Copy:      1.50 Mb/s\n")};
    EXPECT_EQ(plateau_text(kernels_only, make_series(1, 1), 10), "") << "no sweep, no summary";
}

} // namespace
