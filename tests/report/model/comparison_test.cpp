// Steps found in real runs of one machine: long runs step where its caches
// end, short runs give no step the long runs do not, and clock noise none.
//
// The fixtures were run one after another, pinned with taskset to CPU 9 of
// a 15-CPU virtual machine that others were using at the same time (load
// about 15): long-N.txt by `vantrel -ifep -g 32 -m 128`, short-N.txt by
// `vantrel -ifep -g 1`. Each NAME.machine was written from /sys and /proc:
// a 32 Kb L1d and a 512 Kb L2 per CPU, a 32768 Kb L3 shared by all 15.
//
// gcc-N.txt and clang-N.txt are three runs each of a g++ 12.2 and a
// clang++ 14.0.6 build of one source, `vantrel -ifep -m 128 -g 8`, one
// after another on CPU 7 of the same kind of machine with a 48 Kb L1d and a
// 1024 Kb L2 per CPU, while other builds and tests ran on it. Their machine
// files were recorded beside them; their compiler and build-flag lines were
// then written from the two builds, which the recorder of the time could
// not tell for a vantrel other than its own.
//
// What this machine shows of its caches, through its noise: neighbouring
// block sizes of one level differ by up to 10% within a run and by up to
// 40% between runs (FIXsweep reading 1 Kb: 33504.36 and 19362.91 Mb/s), so
// the ends of L1d (after 32 Kb, a fall of about 12% in the integer reads)
// and of L2 (after 512 Kb, under 10%) are inside the noise and are not
// marked. The L3 is marked where this core's share of it ended, after 4096
// or 8192 Kb with 14 busy neighbours, and the floating-point write sweep
// steps once more after 32768 Kb, where the whole L3 ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "report/model/comparison.h"
#include "report/read/parse.h"
#include "report/read/text.h"
#include "report/view/table.h"
#include "report_run.h"

namespace {

std::vector<SavedRun> fixture_runs(const std::vector<std::string>& names)
{
    std::vector<SavedRun> runs;
    for (const std::string& name : names) {
        runs.push_back(parsed_fixture(name));
    }
    return runs;
}

std::vector<std::optional<MachineFacts>> fixture_machines(const std::vector<std::string>& names)
{
    std::vector<std::optional<MachineFacts>> machines;
    for (const std::string& name : names) {
        const MachineReading reading = read_machine_file(read_file(fixture(machine_path(name))));
        EXPECT_TRUE(reading.warnings.empty()) << name;
        machines.emplace_back(reading.machine);
    }
    return machines;
}

// The inputs as one series of repeats, with their machines.
Comparison repeats_of(const std::vector<std::string>& names)
{
    return build_comparison(fixture_runs(names), make_series(names.size(), 0), fixture_machines(names), true,
                            default_tolerance_percent);
}

// Each sweep's step-down blocks, "FIXsweep writing: 8192".
std::vector<std::string> steps_of(const ComparedSeries& series)
{
    std::vector<std::string> texts;
    for (const SweepSteps& sweep : series.sweeps) {
        std::string text = concat({benchmark_name(sweep.benchmark), " ", operation_name(sweep.operation), ":"});
        for (const std::uint32_t block_kb : sweep.step_down_blocks) {
            text += concat({" ", std::to_string(block_kb)});
        }
        texts.push_back(text);
    }
    return texts;
}

const std::vector<std::string> long_runs{"long-1.txt", "long-2.txt", "long-3.txt"};
const std::vector<std::string> short_runs{"short-1.txt", "short-2.txt", "short-3.txt"};

TEST(RealRuns, LongRunsStepWhereTheMachineShowsTheEndOfItsCache)
{
    const Comparison comparison = repeats_of(long_runs);
    EXPECT_EQ(steps_of(comparison.series.front()),
              (std::vector<std::string>{"FIXsweep writing: 8192", "FIXsweep reading: 4096",
                                        "REALsweep writing: 8192 32768", "REALsweep reading: 4096"}));
    // Each step as measured, beside the cache the machine file names: only
    // the fall past 32768 Kb lies where a cache ends.
    std::vector<std::string> steps;
    for (const SweepSteps& sweep : comparison.series.front().sweeps) {
        for (const StepDown& step : sweep.steps) {
            steps.push_back(concat({std::to_string(step.after_block_kb), "..", std::to_string(step.to_block_kb), " ",
                                    fixed_text(step.fall_percent, 1), "% ", step.cache ? step.cache->name : "none",
                                    step.cache_ends_in_span ? " ends" : ""}));
        }
    }
    // FIXsweep writing: from the median 23479.43 of 1..8192 Kb to the
    // 9744.83 of memory from 65536 Kb, 58.5%, not the 24.9% of its first
    // block size below.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"8192..16384 58.5% L3", "4096..8192 69.1% L3", "8192..16384 33.9% L3",
                                        "32768..65536 25.9% L3 ends", "4096..8192 74.2% L3"}));
    // Written from plateau to plateau, the cache on a line of its own.
    const std::string text = plateau_text(comparison);
    EXPECT_NE(text.find("  steps down: falls 58% from 1..8192 KiB to 65536..131072 KiB, between 8192 and 16384 KiB\n"
                        "    L3 is 32768 KiB, shared by 15 CPUs\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("between 32768 and 65536 KiB\n    L3 of 32768 KiB, shared by 15 CPUs, ends there\n"),
              std::string::npos)
        << text;
    // No step inside L1d or L2, none past the whole L3.
    const MachineFacts& machine = *comparison.inputs.front().machine;
    for (const SweepSteps& sweep : comparison.series.front().sweeps) {
        for (const std::uint32_t block_kb : sweep.step_down_blocks) {
            EXPECT_GT(block_kb, machine.caches[1].size_kb) << operation_name(sweep.operation);
            EXPECT_LE(block_kb, *last_level_cache_kb(machine)) << operation_name(sweep.operation);
        }
    }
}

TEST(RealRuns, ShortRunsGiveNoStepTheLongRunsDoNot)
{
    const Comparison long_comparison = repeats_of(long_runs);
    const Comparison short_comparison = repeats_of(short_runs);
    const std::vector<SweepSteps>& long_sweeps = long_comparison.series.front().sweeps;
    const std::vector<SweepSteps>& short_sweeps = short_comparison.series.front().sweeps;
    ASSERT_EQ(short_sweeps.size(), long_sweeps.size());
    for (std::size_t sweep = 0; sweep < short_sweeps.size(); ++sweep) {
        for (const std::uint32_t block_kb : short_sweeps[sweep].step_down_blocks) {
            const std::vector<std::uint32_t>& long_steps = long_sweeps[sweep].step_down_blocks;
            EXPECT_TRUE(std::find(long_steps.begin(), long_steps.end(), block_kb) != long_steps.end())
                << benchmark_name(short_sweeps[sweep].benchmark) << " " << operation_name(short_sweeps[sweep].operation)
                << " " << block_kb << " KiB";
        }
    }
}

TEST(RealRuns, TheShortRunsClockNoiseGivesNoStep)
{
    // Their lines last 2 to 8 units: their rates jump by a quarter or more
    // between neighbouring block sizes of one level. The band alone called
    // those jumps steps; with each rate's bounds, none is.
    const Comparison comparison = repeats_of(short_runs);
    const ComparedSeries& series = comparison.series.front();
    EXPECT_EQ(steps_of(series),
              (std::vector<std::string>{
                  "FIXsweep writing:", "FIXsweep reading:", "REALsweep writing:", "REALsweep reading:"}));
    std::size_t band_alone_steps = 0;
    for (const SweepSteps& sweep : series.sweeps) {
        std::vector<SweepPoint> unbounded = sweep.points;
        for (SweepPoint& point : unbounded) {
            point.bounds.reset();
        }
        band_alone_steps += step_down_blocks(find_plateaus(unbounded, default_tolerance_percent)).size();
    }
    EXPECT_GT(band_alone_steps, 0u) << "the fixture no longer shows the noise";
}

// Each level's rates as "NAME BLOCKS: SWEEP WRITING/READING (SPREAD/SPREAD)".
std::vector<std::string> levels_of(const ComparedSeries& series)
{
    std::vector<std::string> texts;
    for (const LevelSummary& level : series.levels) {
        std::string text = level.span.name;
        for (const std::uint32_t block_kb : level.blocks_kb) {
            text += concat({" ", std::to_string(block_kb)});
        }
        text += ":";
        for (const SweepAtLevel& sweep : level.sweeps) {
            text += concat({" ", rate_text(sweep.rate ? sweep.rate->rate_mb_per_s : -1), " (",
                            sweep.spread_percent ? fixed_text(*sweep.spread_percent, 1) : "-", ")"});
        }
        if (level.megabytes_per_array_needed) {
            text += concat({" -m ", std::to_string(*level.megabytes_per_array_needed)});
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(RealRuns, EachLevelsRateIsTheMedianOfItsBlocksClearlyInside)
{
    // Worked by hand from the three long runs, FIXsweep writing in L1d: the
    // medians of 1 to 16 Kb are 23479.43, 23479.43, 23855.10, 24047.48 and
    // 23296.00, whose median is 23479.43. Each run's own median of the same
    // lines: 21299.20 (long-1: 21299.20, 23479.43, 24441.70, 20012.67,
    // 19114.67), 24242.99 (long-2) and 23479.43 (long-3), a spread of
    // (24242.99 - 21299.20) / 23479.43 = 12.5%. FIXsweep reading in L3: the
    // medians of 2048 to 16384 Kb, 26863.86, 26624.00, 25705.93 and
    // 16031.66, give (25705.93 + 26624.00) / 2 = 26164.965; memory is the
    // one block of 131072 Kb, whose spread is its row's.
    const Comparison comparison = repeats_of(long_runs);
    EXPECT_EQ(levels_of(comparison.series.front()),
              (std::vector<std::string>{
                  "L1d 1 2 4 8 16: 23479.43 (12.5) 32768.00 (37.6) 22762.50 (3.0) 47331.56 (3.2)",
                  "L2 128 256: 23760.44 (7.5) 28953.10 (6.6) 22021.25 (15.6) 45886.06 (2.9)",
                  "L3 2048 4096 8192 16384: 21368.97 (11.6) 26164.97 (5.8) 21073.67 (1.4) 41178.46 (7.4)",
                  "memory 131072: 9063.49 (16.9) 9036.02 (31.6) 10499.61 (9.7) 11295.03 (3.1)",
              }));
    // The short runs' sweeps stop at 16384 Kb: memory is not reached, and
    // -m 128 (blocks up to 131072 Kb, four times the L3) would reach it.
    const Comparison short_comparison = repeats_of(short_runs);
    EXPECT_EQ(levels_of(short_comparison.series.front()).back(),
              "memory: -1.00 (-) -1.00 (-) -1.00 (-) -1.00 (-) -m 128");
}

TEST(RealRuns, TwoBuildsDifferOnlyWhereTheRangesOfTheirRunsPart)
{
    const std::vector<std::string> names{"gcc-1.txt",   "gcc-2.txt",   "gcc-3.txt",
                                         "clang-1.txt", "clang-2.txt", "clang-3.txt"};
    const Comparison comparison = build_comparison(fixture_runs(names), make_series(6, 3), fixture_machines(names),
                                                   true, default_tolerance_percent);
    const ComparedSeries& clang = comparison.series[1];
    const auto row_of = [&](const RowKey& key) {
        return static_cast<std::size_t>(std::find(comparison.rows.begin(), comparison.rows.end(), key)
                                        - comparison.rows.begin());
    };
    // REALsweep writing 64 Kb: g++ ran 41, 35 and 41 units (8192 Mb each),
    // so at most 8192 × 91 / 34 = 21925.65 Mb/s; clang++ 32, 30 and 30, so at
    // least 8192 × 91 / 33 = 22590.06. Apart: faster, 24849.07 / 18182.24.
    const SeriesRate& faster = clang.rates[row_of({Benchmark::real_sweep, Operation::writing, 64})];
    EXPECT_EQ(faster.verdict, Verdict::faster);
    EXPECT_EQ(fixed_text(*faster.ratio_to_first, 2), "1.37");
    // FIXflow Copy: 22590.06, 18406.72, 18872.71 against 21299.20, 13678.39,
    // 12121.50: a median 28% lower, inside the other's range; spreads of
    // 4183.34 / 18872.71 = 22.2% and 9177.70 / 13678.39 = 67.1%.
    const SeriesRate& noise = clang.rates[row_of({Benchmark::fix_flow, Operation::copy, 0})];
    EXPECT_EQ(noise.verdict, Verdict::within_noise);
    EXPECT_EQ(fixed_text(*noise.ratio_to_first, 2), "0.72");
    EXPECT_EQ(clang.faster_rows, 2u);
    EXPECT_EQ(clang.slower_rows, 0u);
    EXPECT_EQ(clang.within_noise_rows, 80u);
    const std::string table = table_text(comparison);
    EXPECT_NE(table.find(
                  "FIXflow    copy                    18872.71      22.2   3/3    13678.39      67.1   3/3    0.72~\n"),
              std::string::npos)
        << table;
    EXPECT_NE(verdict_text(comparison).find("[2] against [1]: faster in 2 rows, slower in 0, within the noise in 80\n"),
              std::string::npos);
}

TEST(RealRuns, TheTablesFitOneHundredColumnsForTwoInputsAndTwoGroups)
{
    // The long runs have the widest rates and block sizes of the fixtures.
    const std::vector<std::string> two{"long-1.txt", "long-2.txt"};
    std::vector<std::string> six = long_runs;
    six.insert(six.end(), short_runs.begin(), short_runs.end());
    const Comparison inputs = build_comparison(fixture_runs(two), make_series(2, 1), fixture_machines(two), false,
                                               default_tolerance_percent);
    const Comparison groups = build_comparison(fixture_runs(six), make_series(6, 3), fixture_machines(six), true,
                                               default_tolerance_percent);
    for (const Comparison* comparison : {&inputs, &groups}) {
        for (const std::string& line : lines_of(table_text(*comparison) + verdict_text(*comparison)
                                                + levels_text(*comparison) + plateau_text(*comparison))) {
            EXPECT_LE(line.size(), 100u) << line;
        }
    }
}

TEST(RealRuns, AnInputWithoutAMachineFileHasNoLevels)
{
    const std::vector<std::string> names{"long-1.txt", "short-1.txt"};
    std::vector<std::optional<MachineFacts>> machines = fixture_machines(names);
    machines[1].reset();
    const Comparison comparison
        = build_comparison(fixture_runs(names), make_series(2, 1), machines, false, default_tolerance_percent);
    EXPECT_EQ(comparison.series[0].levels.size(), 4u);
    EXPECT_FALSE(comparison.series[0].levels[0].sweeps[0].spread_percent) << "one run has no spread";
    EXPECT_TRUE(comparison.series[1].levels.empty());
    // One run: no spread. REALsweep writing in L3, by hand: the median of
    // 21148.14, 20564.74, 21299.20 and 16474.52 is (20564.74 + 21148.14) / 2
    // = 20856.44 Mb/s, × 1048576 / 10^9 = 21.87 GB/s.
    EXPECT_EQ(levels_text(comparison),
              "One core's scalar stores and loads per cache level, one access at a time (FIXsweep\n"
              "stores and loads 4-byte integers, REALsweep loads 8-byte numbers and stores 4-byte\n"
              "zeros): the rate one core issues them, not the caches' own bandwidth, which\n"
              "vantrel-bandwidth measures with the widest accesses. The median over the block\n"
              "sizes clearly inside each level (above twice the level below and at most half\n"
              "its own size; memory from four times the last level), in MiB/s and in GB/s of\n"
              "10^9 bytes\n"
              "[1] L1d 32 KiB, L2 512 KiB, L3 32768 KiB (shared by 15 CPUs), memory from 131072 KiB\n"
              "  level   blocks KiB     sweep      stores MiB/s   GB/s  loads MiB/s   GB/s\n"
              "  L1d     1 .. 16        FIXsweep       21299.20  22.33     32768.00  34.36\n"
              "                         REALsweep      22420.21  23.51     48094.97  50.43\n"
              "  L2      128 .. 256     FIXsweep       22361.65  23.45     27619.54  28.96\n"
              "                         REALsweep      21689.04  22.74     44903.88  47.09\n"
              "  L3      2048 .. 16384  FIXsweep       20589.22  21.59     24756.62  25.96\n"
              "                         REALsweep      20856.44  21.87     42676.79  44.75\n"
              "  memory  131072         FIXsweep        8544.09   8.96      7185.27   7.53\n"
              "                         REALsweep       9557.33  10.02     11602.68  12.17\n"
              "[2]: no machine file beside its inputs, so the levels cannot be named; vantrel-record saves one\n");
    machines[0].reset();
    EXPECT_EQ(levels_text(
                  build_comparison(fixture_runs(names), make_series(2, 1), machines, false, default_tolerance_percent)),
              "No machine file beside the inputs, so the cache levels cannot be named: vantrel-record\n"
              "saves one (NAME.machine) beside each run it records.\n");
}

TEST(Comparison, TakesEachSweepPointAsTheMedianOfItsRepeats)
{
    const auto run = [](double writing_1_kb, double writing_2_kb) {
        SavedRun made;
        made.rates_mb_per_s = {{{Benchmark::fix_sweep, Operation::writing, 1}, writing_1_kb},
                               {{Benchmark::fix_sweep, Operation::writing, 2}, writing_2_kb},
                               {{Benchmark::fix_sweep, Operation::reading, 1}, 999},
                               {{Benchmark::real_sweep, Operation::writing, 4}, 999}};
        return made;
    };
    std::vector<SavedRun> runs{run(100, 10), run(300, NAN), run(200, 30)};
    runs[1].rates_mb_per_s.erase({Benchmark::fix_sweep, Operation::writing, 1});
    const Comparison comparison = build_comparison(runs, make_series(3, 3), {std::nullopt, std::nullopt, std::nullopt},
                                                   true, default_tolerance_percent);
    const std::vector<SweepSteps>& sweeps = comparison.series.front().sweeps;
    ASSERT_EQ(sweeps.size(), 3u) << "FIXsweep writing and reading, REALsweep writing";
    const std::vector<SweepPoint>& points = sweeps.front().points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].block_kb, 1u);
    EXPECT_EQ(points[0].rate_mb_per_s, 150); // of 100 and 200; the second run lacks the row
    EXPECT_EQ(points[1].block_kb, 2u);
    EXPECT_EQ(points[1].rate_mb_per_s, 20); // of 10 and 30; NaN is no rate
    // Without clock units, repeats are bounded by their spread.
    EXPECT_EQ(points[0].bounds->low_mb_per_s, 100);
    EXPECT_EQ(points[0].bounds->high_mb_per_s, 200);
}

// A repeat group's FIXsweep writing at -g 64: L3 at 25000 Mb/s up to
// 8192 Kb, memory at 18000 from 16384 Kb, and run 1 disturbed, 30% below
// the others from 4 Kb on.
SavedRun disturbed_group_run(const std::string& name, double from_4_kb_factor)
{
    std::string text = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n64Gb per pass mode\n\n";
    for (std::uint32_t block_kb = 1; block_kb <= 131072; block_kb <<= 1) {
        const double rate = (block_kb <= 8192 ? 25000 : 18000) * (block_kb >= 4 ? from_4_kb_factor : 1);
        const std::string block = std::to_string(block_kb);
        text += concat({"INTEGER | WRITING ", std::string(6 - block.size(), ' '), block, " Kb block: ", rate_text(rate),
                        " Mb/s\n"});
    }
    return parsed(name, text);
}

TEST(Outliers, ADisturbedRunIsNamedAndLeftOutOfTheStepsBand)
{
    const std::vector<SavedRun> runs{disturbed_group_run("a-1.txt", 0.7), disturbed_group_run("a-2.txt", 1),
                                     disturbed_group_run("a-3.txt", 1.002)};
    const Comparison comparison = build_comparison(runs, make_series(3, 0), {}, true, default_tolerance_percent);
    const ComparedSeries& series = comparison.series.front();
    ASSERT_EQ(series.outliers.size(), 1u);
    EXPECT_EQ(lines_of(notes_text(comparison)).front(),
              "[1] run 1 (a-1.txt) is 30% below the other two at 16 of 18 lines, from 4 to 131072 KiB: disturbed? "
              "Its group's steps leave it out of their band");
    // Its band would reach from 17500 to 25000 at L3 and from 12600 to 18000
    // at memory, which meet: the step is found without it.
    EXPECT_EQ(steps_of(series), std::vector<std::string>{"FIXsweep writing: 8192"});
    // Two runs below the third are not two outliers: no majority is left.
    const std::vector<SavedRun> split{disturbed_group_run("b-1.txt", 0.7), disturbed_group_run("b-2.txt", 0.7),
                                      disturbed_group_run("b-3.txt", 1)};
    EXPECT_TRUE(build_comparison(split, make_series(3, 0), {}, true, default_tolerance_percent)
                    .series.front()
                    .outliers.empty());
}

// FIXflow's Copy and Add of one run at `rate` Mb/s, with no pass size: no
// clock bounds, so each band is its rates alone.
SavedRun kernels_at(const std::string& name, double rate)
{
    return parsed(name,
                  concat({"INTEGER   Copy:      ", rate_text(rate), " Mb/s\nINTEGER   Add:       ", rate_text(rate * 2),
                          " Mb/s\n"}));
}

std::optional<MachineFacts> dated_machine(const std::string& date)
{
    MachineFacts machine;
    machine.date = date;
    return machine;
}

TEST(Sittings, AlternatedRunsAreJudgedPairByPair)
{
    // The machine drifts by 20% between pairs; side b is 15% slower in each.
    const std::vector<double> side_a{1000, 900, 1100};
    struct Case {
        const char* what;
        double b_over_a;
        Verdict verdict;
    };
    for (const Case& one :
         {Case{"15% slower", 0.85, Verdict::slower}, Case{"the same build", 1.02, Verdict::within_noise},
          Case{"10% faster", 1.10, Verdict::faster}}) {
        std::vector<SavedRun> runs;
        std::vector<std::optional<MachineFacts>> machines;
        for (std::size_t pair = 0; pair < side_a.size(); ++pair) {
            runs.push_back(kernels_at(concat({"x-a-", std::to_string(pair + 1), ".txt"}), side_a[pair]));
            machines.push_back(dated_machine(concat({"2027-01-02T01:0", std::to_string(2 * pair), ":00Z"})));
        }
        for (std::size_t pair = 0; pair < side_a.size(); ++pair) {
            // Each pair's ratio off by 2% either way: the pairs' own noise.
            const double pair_noise = 0.98 + 0.02 * static_cast<double>(pair);
            runs.push_back(kernels_at(concat({"x-b-", std::to_string(pair + 1), ".txt"}),
                                      side_a[pair] * one.b_over_a * pair_noise));
            machines.push_back(dated_machine(concat({"2027-01-02T01:0", std::to_string(2 * pair + 1), ":00Z"})));
        }
        const Comparison comparison
            = build_comparison(runs, make_series(6, 3), machines, true, default_tolerance_percent);
        const ComparedSeries& b = comparison.series[1];
        EXPECT_EQ(b.alternate_pairs, 3u) << one.what;
        EXPECT_FALSE(b.recorded_apart) << one.what;
        for (const SeriesRate& rate : b.rates) {
            EXPECT_EQ(rate.verdict, one.verdict) << one.what;
            EXPECT_EQ(fixed_text(*rate.ratio_to_first, 2), fixed_text(one.b_over_a, 2)) << one.what;
        }
        // About 2%: 2.576 times 2% over the root of three pairs is 3.0%, so a
        // difference of 2% is the noise.
        EXPECT_NE(verdict_text(comparison)
                      .find("; alternated, judged pair by pair (3 pairs, whose ratios scatter by up to 2.0%)"),
                  std::string::npos)
            << verdict_text(comparison);
        // The same runs taken as two groups: their ranges meet.
        for (std::size_t run = 0; run < runs.size(); ++run) {
            runs[run].name = concat({"run", std::to_string(run), ".txt"});
        }
        const Comparison grouped = build_comparison(runs, make_series(6, 3), {}, true, default_tolerance_percent);
        EXPECT_EQ(grouped.series[1].alternate_pairs, 0u);
        EXPECT_EQ(grouped.series[1].rates.front().verdict, Verdict::within_noise) << one.what;
    }
}

TEST(Sittings, AlternatedPairsScatterAsTheirSweepOrKernelsDo)
{
    // Ten FIXsweep reading blocks whose pairs scatter by 0.5%, side b 5%
    // faster; FIXflow's Copy and Add, 5% faster in the mean, whose pairs
    // scatter by 8%. One spread pooled over every row would call the
    // kernels faster and could miss the blocks' 5%; each pool judges its own,
    // and a row that scatters far beyond its pool widens its own margin.
    const double block_noise[] = {0.995, 1.0, 1.005};
    const double kernel_noise[] = {0.92, 1.05, 1.18};
    constexpr std::uint32_t edge_kb = 1024;
    const double edge_logs[] = {-0.03, 0.05, 0.13};
    std::vector<SavedRun> runs;
    std::vector<std::optional<MachineFacts>> machines;
    for (const char side : {'a', 'b'}) {
        for (std::size_t pair = 0; pair < 3; ++pair) {
            SavedRun run;
            run.name = concat({"x-", std::string(1, side), "-", std::to_string(pair + 1), ".txt"});
            const bool b = side == 'b';
            for (std::uint32_t block_kb = 1; block_kb <= 512; block_kb <<= 1) {
                run.rates_mb_per_s[{Benchmark::fix_sweep, Operation::reading, block_kb}]
                    = b ? 1000 * 1.05 * block_noise[(pair + block_kb) % 3] : 1000;
            }
            // A cache's edge, where the other cores' traffic reaches: its
            // pairs scatter by 8% about +5%, which its own margin must take.
            run.rates_mb_per_s[{Benchmark::fix_sweep, Operation::reading, edge_kb}]
                = b ? 1000 * std::exp(edge_logs[pair]) : 1000;
            run.rates_mb_per_s[{Benchmark::fix_flow, Operation::copy, 0}] = b ? 500 * kernel_noise[pair] : 500;
            run.rates_mb_per_s[{Benchmark::fix_flow, Operation::add, 0}] = b ? 600 * kernel_noise[(pair + 1) % 3] : 600;
            runs.push_back(run);
            machines.push_back(
                dated_machine(concat({"2027-01-02T01:0", std::to_string(2 * pair + (b ? 1 : 0)), ":00Z"})));
        }
    }
    const Comparison comparison = build_comparison(runs, make_series(6, 3), machines, true, default_tolerance_percent);
    const ComparedSeries& b = comparison.series[1];
    ASSERT_EQ(b.alternate_pairs, 3u);
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const bool noisy = !is_sweep(comparison.rows[row].benchmark) || comparison.rows[row].block_kb == edge_kb;
        EXPECT_EQ(b.rates[row].verdict, noisy ? Verdict::within_noise : Verdict::faster)
            << benchmark_name(comparison.rows[row].benchmark) << " " << operation_name(comparison.rows[row].operation)
            << " " << comparison.rows[row].block_kb;
    }
}

TEST(Sittings, AlternatedLinesOfFewClockUnitsAreJudgedNoFinerThanTheClock)
{
    // Three real pairs of one build at -g 8, its lines timed for 12 to 100
    // units: most lines of a pool round alike from run to run, so the
    // pool's scatter is below the clock's, and one line that rounds a unit
    // the other way in two pairs of three must not be called faster.
    std::vector<std::string> names;
    for (const char* side : {"a", "b"}) {
        for (const char* pair : {"1", "2", "3"}) {
            names.push_back(concat({"alternated-coarse/coarse-", side, "-", pair, ".txt"}));
        }
    }
    const Comparison comparison
        = build_comparison(fixture_runs(names), make_series(6, 3), std::vector<std::optional<MachineFacts>>(6), true,
                           default_tolerance_percent);
    const ComparedSeries& b = comparison.series[1];
    ASSERT_EQ(b.alternate_pairs, 3u);
    EXPECT_EQ(b.faster_rows + b.slower_rows, 0u) << table_text(comparison);
}

TEST(Sittings, PairVerdictsTakeStudentsTForTheirDegreesOfFreedom)
{
    // The two-sided 1% points: few pairs need a far wider margin than the
    // normal distribution's 2.576, which many approach.
    EXPECT_DOUBLE_EQ(alternate_verdict_deviations(1), 63.657);
    EXPECT_DOUBLE_EQ(alternate_verdict_deviations(4), 4.604);
    EXPECT_DOUBLE_EQ(alternate_verdict_deviations(30), 2.750);
    EXPECT_NEAR(alternate_verdict_deviations(48), 2.68, 0.005); // between 40's 2.704 and 60's 2.660
    EXPECT_NEAR(alternate_verdict_deviations(120), 2.617, 1e-9);
    EXPECT_NEAR(alternate_verdict_deviations(100000), 2.576, 0.001);
    for (std::size_t freedom = 1; freedom < 1000; ++freedom) {
        ASSERT_GE(alternate_verdict_deviations(freedom), alternate_verdict_deviations(freedom + 1)) << freedom;
    }
}

TEST(Sittings, GroupsRecordedApartAreJudgedWithTheDriftInTheirBands)
{
    // The same build an hour later, 15% faster: the machine's drift.
    const std::vector<SavedRun> runs{kernels_at("a1.txt", 1000), kernels_at("a2.txt", 1010),
                                     kernels_at("a3.txt", 990),  kernels_at("b1.txt", 1150),
                                     kernels_at("b2.txt", 1160), kernels_at("b3.txt", 1140)};
    const auto machines = [](const char* b_hour) {
        std::vector<std::optional<MachineFacts>> dates;
        for (const char* minute : {"00", "05", "10"}) {
            dates.push_back(dated_machine(concat({"2027-01-02T01:", minute, ":00Z"})));
        }
        for (const char* minute : {"15", "20", "25"}) {
            dates.push_back(dated_machine(concat({"2027-01-02T", b_hour, ":", minute, ":00Z"})));
        }
        return dates;
    };
    const Comparison together
        = build_comparison(runs, make_series(6, 3), machines("01"), true, default_tolerance_percent);
    EXPECT_FALSE(together.series[1].recorded_apart);
    EXPECT_EQ(together.series[1].faster_rows, 2u) << "one sitting: beyond the runs' ranges";
    const Comparison apart = build_comparison(runs, make_series(6, 3), machines("02"), true, default_tolerance_percent);
    EXPECT_TRUE(apart.series[1].recorded_apart);
    EXPECT_EQ(apart.series[1].within_noise_rows, 2u);
    EXPECT_EQ(lines_of(verdict_text(apart)).back(),
              "[2] against [1]: faster in 0 rows, slower in 0, within the noise in 2; recorded apart "
              "(2027-01-02T01:00:00Z .. 2027-01-02T01:10:00Z and 2027-01-02T02:15:00Z .. 2027-01-02T02:25:00Z): each "
              "band widened by 12.5% for the drift between sittings, a fixed allowance (no reference in the machine "
              "files of 6 runs)");
    // A difference beyond the drift is still found.
    std::vector<SavedRun> slower = runs;
    for (std::size_t run = 3; run < 6; ++run) {
        slower[run] = kernels_at(slower[run].name, 600 + static_cast<double>(run));
    }
    EXPECT_EQ(build_comparison(slower, make_series(6, 3), machines("02"), true, default_tolerance_percent)
                  .series[1]
                  .slower_rows,
              2u);
}

// Three runs of a kernel row and of a sweep row inside the caches, at these
// rates.
SavedRun rows_at(const std::string& name, double kernel_rate, double cache_rate)
{
    return parsed(name,
                  concat({"INTEGER | WRITING     16 Kb block: ", rate_text(cache_rate),
                          " Mb/s\nINTEGER   Copy:      ", rate_text(kernel_rate), " Mb/s\n"}));
}

// A group's machine an hour after the first's, with a reference whose
// memory and L1d reads are these, give or take 0.5% before and after.
std::optional<MachineFacts> referenced_machine(const std::string& date, double memory_mib_per_s, double l1d_mib_per_s)
{
    MachineFacts machine;
    machine.date = date;
    machine.caches = {{1, CacheType::data, 48, 1}, {3, CacheType::unified, 32768, 15}};
    machine.reference = Reference{
        {l1d_mib_per_s, memory_mib_per_s}, {l1d_mib_per_s * 1.005, memory_mib_per_s * 1.005}, 24, 131072, "1.21"};
    return machine;
}

TEST(Sittings, GroupsRecordedApartAreJudgedWithTheDriftTheirReferencesMeasured)
{
    struct Case {
        const char* what;
        double kernel_ratio; // the later group's rates over the first's
        double cache_ratio;
        double memory_moved; // the later references over the first's
        double l1d_moved;
        Verdict kernel;
        Verdict cache;
    };
    const Case cases[] = {
        // The machine's memory 10% faster an hour later, the same build: no verdict.
        {"memory drift", 1.10, 1.0, 1.10, 1.0, Verdict::within_noise, Verdict::within_noise},
        // The same rates with a reference that stayed still: the build's own.
        {"still reference", 1.10, 1.0, 1.0, 1.0, Verdict::faster, Verdict::within_noise},
        // A real slowdown, the machine still, is found, 30% or 15%.
        {"30% slower", 0.70, 0.70, 1.0, 1.0, Verdict::slower, Verdict::slower},
        {"15% slower", 0.85, 0.85, 1.0, 1.0, Verdict::slower, Verdict::slower},
        // Memory drifted, the caches did not: each row by its own reference.
        {"memory drift, cache rows slower", 1.10, 0.85, 1.10, 1.0, Verdict::within_noise, Verdict::slower},
    };
    for (const Case& c : cases) {
        std::vector<SavedRun> runs;
        std::vector<std::optional<MachineFacts>> machines;
        const double noise[] = {1.0, 1.01, 0.99};
        for (std::size_t run = 0; run < 6; ++run) {
            const bool later = run >= 3;
            runs.push_back(rows_at(concat({"r", std::to_string(run), ".txt"}),
                                   1000 * noise[run % 3] * (later ? c.kernel_ratio : 1),
                                   40000 * noise[run % 3] * (later ? c.cache_ratio : 1)));
            machines.push_back(
                referenced_machine(concat({"2027-01-02T0", later ? "2" : "1", ":0", std::to_string(run), ":00Z"}),
                                   10000 * (later ? c.memory_moved : 1), 90000 * (later ? c.l1d_moved : 1)));
        }
        const Comparison comparison
            = build_comparison(runs, make_series(6, 3), machines, true, default_tolerance_percent);
        const ComparedSeries& later = comparison.series[1];
        ASSERT_TRUE(later.recorded_apart) << c.what;
        ASSERT_TRUE(later.drift && later.drift->measured) << c.what;
        ASSERT_EQ(comparison.rows.size(), 2U);
        for (std::size_t row = 0; row < 2; ++row) {
            EXPECT_EQ(later.rates[row].verdict, is_sweep(comparison.rows[row].benchmark) ? c.cache : c.kernel)
                << c.what << " " << benchmark_name(comparison.rows[row].benchmark);
        }
        // The 15% slowdown is lost in the fixed allowance.
        if (c.kernel_ratio == 0.85) {
            std::vector<std::optional<MachineFacts>> bare = machines;
            for (std::optional<MachineFacts>& machine : bare) {
                machine->reference.reset();
            }
            const Comparison fixed = build_comparison(runs, make_series(6, 3), bare, true, default_tolerance_percent);
            EXPECT_FALSE(fixed.series[1].drift->measured);
            EXPECT_EQ(fixed.series[1].slower_rows, 0U);
        }
    }
    // The verdict line says which drift it was.
    std::vector<SavedRun> runs;
    std::vector<std::optional<MachineFacts>> machines;
    for (std::size_t run = 0; run < 6; ++run) {
        runs.push_back(rows_at(concat({"r", std::to_string(run), ".txt"}), 1000, 40000));
        machines.push_back(
            referenced_machine(concat({"2027-01-02T0", run >= 3 ? "2" : "1", ":0", std::to_string(run), ":00Z"}),
                               run >= 3 ? 9090 : 10000, run >= 3 ? 90360 : 90000));
    }
    const std::string text
        = verdict_text(build_comparison(runs, make_series(6, 3), machines, true, default_tolerance_percent));
    EXPECT_NE(text.find("): the reference moved -9.1 % in memory and +0.4 % in the L1d between them; bands widened by "
                        "it (10.3 % at memory and in the kernels, 0.7 % inside the caches, with the references' own "
                        "spread)\n"),
              std::string::npos)
        << text;
}

} // namespace
