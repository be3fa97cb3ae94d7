// The default plan's choices as functions of the machine's caches and the
// calibrating lines: the sizes of a fixture machine, the lines read back
// from an output, when to calibrate again, and the worst case of -g.
#include <cmath>

#include <gtest/gtest.h>

#include "format/facts.h"
#include "record/default_plan.h"
#include "record/system_facts.h"

namespace {

const SystemRoots fixture_roots{SYSTEM_FIXTURES "/proc", SYSTEM_FIXTURES "/sys"};

constexpr RowKey sweep_key(Operation operation, std::uint32_t block_kb, Benchmark benchmark = Benchmark::fix_sweep)
{
    return {benchmark, operation, block_kb};
}

constexpr RowKey kernel_key(Operation operation, Benchmark benchmark = Benchmark::fix_flow)
{
    return {benchmark, operation, 0};
}

// The rate vantrel prints for a line of `units` at -g `gigabytes`.
double rate_of(const RowKey& key, std::uint32_t units, std::int32_t gigabytes)
{
    return units == 0
        ? HUGE_VAL
        : static_cast<double>(gigabytes) * megabytes_per_gigabyte_of(key.operation) * clock_units_per_second / units;
}

TEST(DefaultPlan, SizesFromTheLastLevelCache)
{
    // The fixture's CPU 2: l1d 48 Kb, l2 2048 Kb, l3 32 Mb shared by 16.
    const std::optional<Cache> last = last_level_cache(read_system_facts(fixture_roots, 2).caches);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->level, 3U);
    EXPECT_EQ(last->size_kb, 32768U);
    EXPECT_EQ(sweep_megabytes_for(last->size_kb), 128); // 4 × 32 Mb, a power of two
    EXPECT_EQ(flow_megabytes_for(last->size_kb), 43); // 3 × 43 Mb = 129 Mb ≥ 128 Mb

    const struct {
        std::uint64_t cache_kb;
        std::int32_t sweep_megabytes;
        std::int32_t flow_megabytes;
    } sizes[] = {
        {0, 1, 1},
        {256, 1, 1}, // 4 × 256 Kb is 1 Mb exactly
        {257, 2, 1},
        {768, 4, 1}, // 3 arrays of 1 Mb hold 4 × 768 Kb
        {769, 4, 2},
        {49152, 256, 64}, // a 48 Mb cache
        {1U << 20, 2048, 1366}, // a 1 Gb cache: the sweeps' largest power of two
        {1U << 30, 2048, highest_flow_megabytes},
    };
    for (const auto& size : sizes) {
        EXPECT_EQ(sweep_megabytes_for(size.cache_kb), size.sweep_megabytes) << size.cache_kb;
        EXPECT_EQ(flow_megabytes_for(size.cache_kb), size.flow_megabytes) << size.cache_kb;
    }

    // The highest level decides, its largest cache among several; an
    // instruction cache never does.
    EXPECT_EQ(last_level_cache({{1, CacheType::data, 32, 1},
                                {2, CacheType::unified, 1024, 1},
                                {2, CacheType::unified, 2048, 2},
                                {3, CacheType::instruction, 99999, 1}})
                  ->size_kb,
              2048U);
    EXPECT_FALSE(last_level_cache({}));
    EXPECT_FALSE(last_level_cache({{1, CacheType::instruction, 32, 1}}));
}

TEST(DefaultPlan, ReadsEachLinesUnitsBackFromItsOutput)
{
    // A sweep output at -g 3 and a kernel output at -g 2, one after the
    // other as the default plan saves them: each line's megabytes come from
    // the pass size of its own output.
    const RowKey write_1 = sweep_key(Operation::writing, 1);
    const RowKey read_2 = sweep_key(Operation::reading, 2, Benchmark::real_sweep);
    const RowKey triad = kernel_key(Operation::triad, Benchmark::real_flow);
    const std::string output = banner_line("1.21") + "\n\n" + gigabytes_per_pass_line(3) + "\n\n"
        + result_line(write_1, rate_of(write_1, 7, 3)) + "\n" + result_line(read_2, rate_of(read_2, 0, 3)) + "\n"
        + banner_line("1.21") + "\n\n" + gigabytes_per_pass_line(2) + "\n\n"
        + result_line(triad, rate_of(triad, 123, 2)) + "\n" + std::string(flow_rule_line) + "\n"
        + result_line(kernel_key(Operation::average, Benchmark::real_flow), 5000) + "\n";
    const std::vector<CalibratedLine> lines = calibrated_lines(output);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].key, write_1);
    EXPECT_EQ(lines[0].units, 7U);
    EXPECT_EQ(lines[0].gigabytes_per_pass, 3);
    EXPECT_EQ(lines[1].key, read_2);
    EXPECT_EQ(lines[1].units, 0U) << "Inf: under one unit";
    EXPECT_EQ(lines[2].key, triad);
    EXPECT_EQ(lines[2].units, 123U);
    EXPECT_EQ(lines[2].gigabytes_per_pass, 2);

    // Without a pass size there are no megabytes, so no units; NaN neither.
    EXPECT_TRUE(calibrated_lines(result_line(write_1, 1000) + "\n").empty());
    EXPECT_TRUE(calibrated_lines(gigabytes_per_pass_line(0) + "\n" + result_line(write_1, NAN) + "\n").empty());
}

TEST(DefaultPlan, MergesCalibrationsKeepingTheLongerLine)
{
    std::vector<CalibratedLine> lines
        = {{sweep_key(Operation::reading, 1), 2, 1}, {sweep_key(Operation::reading, 2), 3, 1}};
    merge_calibration(lines,
                      {{sweep_key(Operation::reading, 1), 21, 10},
                       {sweep_key(Operation::reading, 2), 2, 1},
                       {sweep_key(Operation::writing, 1), 5, 1}});
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].units, 21U);
    EXPECT_EQ(lines[0].gigabytes_per_pass, 10);
    EXPECT_EQ(lines[1].units, 3U);
    EXPECT_EQ(lines[2].units, 5U);
}

TEST(DefaultPlan, CalibratesAgainOnlyWhatCouldDecideG)
{
    const RowKey fast = sweep_key(Operation::reading, 4);
    const RowKey big = sweep_key(Operation::writing, 131072);
    const RowKey memory = sweep_key(Operation::reading, 131072);
    const struct {
        const char* what;
        PlanPart part;
        std::vector<CalibratedLine> lines;
        std::optional<CalibrationRun> next;
    } cases[] = {
        // A 2-unit line at -g 1 may have lasted barely over 1 unit: again at
        // -g 13, 25 units at its pace, and only up to its own block. The
        // 9-unit memory line needs -g 12.5 at worst, the fast one 50 at best.
        {"short", PlanPart::sweeps, {{fast, 2, 1}, {big, 9, 1}, {memory, 12, 1}}, CalibrationRun{13, 1}},
        // Every line that could decide has its trusted units.
        {"trusted", PlanPart::sweeps, {{fast, 26, 12}, {big, 9, 1}}, std::nullopt},
        // Under one unit: 25 times the gigabytes.
        {"Inf", PlanPart::sweeps, {{fast, 0, 2}}, CalibrationRun{50, 1}},
        // Both short lines could decide: the larger -g and block of both.
        {"both", PlanPart::sweeps, {{fast, 3, 1}, {big, 3, 1}}, CalibrationRun{9, 128}},
        // The kernels keep their -m; the sweeps' lines are not theirs.
        {"kernels",
         PlanPart::kernels,
         {{fast, 1, 1}, {kernel_key(Operation::copy), 4, 1}, {kernel_key(Operation::add), 40, 1}},
         CalibrationRun{7, 43}},
        {"largest -g", PlanPart::sweeps, {{fast, 1, highest_sweep_gigabytes}}, std::nullopt},
        {"nothing", PlanPart::kernels, {}, std::nullopt},
    };
    for (const auto& one : cases) {
        const std::optional<CalibrationRun> next = next_calibration(one.part, one.lines, 43);
        ASSERT_EQ(next.has_value(), one.next.has_value()) << one.what;
        if (next) {
            EXPECT_EQ(next->gigabytes_per_pass, one.next->gigabytes_per_pass) << one.what;
            EXPECT_EQ(next->megabytes_per_array, one.next->megabytes_per_array) << one.what;
        }
    }
}

// After the rounds, the line that decides -g is measured again until it is
// trusted, whatever the other lines: a 2-unit line must never size a plan.
TEST(DefaultPlan, MeasuresTheDecidingLineAgainUntilItIsTrusted)
{
    const RowKey fast = sweep_key(Operation::reading, 4096);
    const RowKey slow = sweep_key(Operation::reading, 16);
    const struct {
        const char* what;
        PlanPart part;
        std::vector<CalibratedLine> lines;
        std::optional<CalibrationRun> again;
    } cases[] = {
        // 2 units at -g 1 decide (100 gigabytes at worst): 13 for 25 units,
        // over the 4 Mb that hold its block, though a trusted line is there.
        {"short decides", PlanPart::sweeps, {{fast, 2, 1}, {slow, 30, 1}}, CalibrationRun{13, 4}},
        // Every short line that needs more than the trusted ones may decide
        // once measured: all of them in one run, over the largest block.
        {"all that may decide",
         PlanPart::sweeps,
         {{fast, 2, 1}, {sweep_key(Operation::reading, 16384), 2, 1}, {slow, 30, 1}},
         CalibrationRun{13, 16}},
        {"trusted decides", PlanPart::sweeps, {{fast, 25, 12}, {slow, 30, 1}}, std::nullopt},
        // 24 of 25 units at -g 24: one more gigabyte; and never the same -g
        // again, however close (24 units at -g 25 would ask for 26).
        {"one short", PlanPart::sweeps, {{fast, 24, 24}}, CalibrationRun{25, 4}},
        {"close", PlanPart::sweeps, {{fast, 24, 25}}, CalibrationRun{27, 4}},
        {"kernels keep -m", PlanPart::kernels, {{kernel_key(Operation::copy), 5, 1}}, CalibrationRun{5, 43}},
        {"largest -g", PlanPart::sweeps, {{fast, 1, highest_sweep_gigabytes}}, std::nullopt},
        {"nothing", PlanPart::sweeps, {}, std::nullopt},
    };
    for (const auto& one : cases) {
        const std::optional<CalibrationRun> again = deciding_line_again(one.part, one.lines, 43, 25);
        ASSERT_EQ(again.has_value(), one.again.has_value()) << one.what;
        if (again) {
            EXPECT_EQ(again->gigabytes_per_pass, one.again->gigabytes_per_pass) << one.what;
            EXPECT_EQ(again->megabytes_per_array, one.again->megabytes_per_array) << one.what;
        }
    }
}

TEST(DefaultPlan, GivesEveryLineItsUnitsInTheClocksWorstCase)
{
    const std::vector<CalibratedLine> tables[] = {
        {{sweep_key(Operation::reading, 1), 11, 5},
         {sweep_key(Operation::writing, 1), 14, 5},
         {sweep_key(Operation::reading, 65536), 30, 1}},
        {{sweep_key(Operation::reading, 8), 10, 1}},
        {{sweep_key(Operation::writing, 2), 101, 1}}, // more than enough at -g 1
        {{sweep_key(Operation::writing, 1), 37, 3}, {sweep_key(Operation::writing, 2), 26, 2}},
    };
    for (const std::vector<CalibratedLine>& lines : tables) {
        const GigabytesChoice choice = gigabytes_for(PlanPart::sweeps, lines);
        ASSERT_TRUE(choice.deciding_line);
        EXPECT_FALSE(choice.capped);
        // A line of u units at -g c lasted more than u - 1 units, so at -g g
        // more than (u - 1) g / c: never fewer than 100 then, the clock's
        // own ±1 of the new run included, even at the margin's pace; and
        // -g one less would not do.
        for (const CalibratedLine& line : lines) {
            EXPECT_GE(static_cast<double>(line.units - 1) * choice.gigabytes_per_pass,
                      100 * sweep_rate_margin * line.gigabytes_per_pass);
        }
        const CalibratedLine& deciding = *choice.deciding_line;
        if (choice.gigabytes_per_pass > 1) {
            EXPECT_LT(static_cast<double>(deciding.units - 1) * (choice.gigabytes_per_pass - 1),
                      100 * sweep_rate_margin * deciding.gigabytes_per_pass);
        }
    }
    EXPECT_EQ(gigabytes_for(PlanPart::sweeps, tables[0]).gigabytes_per_pass, 58); // 100 × 5 / 10 × 1.15
    EXPECT_EQ(gigabytes_for(PlanPart::sweeps, tables[0]).deciding_line->key, sweep_key(Operation::reading, 1));

    // A kernel line gets its 100 units at twice its calibrated pace.
    EXPECT_EQ(gigabytes_for(PlanPart::kernels, {{kernel_key(Operation::copy), 26, 1}}).gigabytes_per_pass, 8);

    // A line the clock could not time even at the largest -g.
    const GigabytesChoice capped = gigabytes_for(PlanPart::kernels, {{kernel_key(Operation::copy), 1, 1000}});
    EXPECT_TRUE(capped.capped);
    EXPECT_EQ(capped.gigabytes_per_pass, highest_flow_gigabytes);
    EXPECT_FALSE(gigabytes_for(PlanPart::kernels, {}).deciding_line);
}

TEST(DefaultPlan, ChoosesTheRunsAndSaysWhy)
{
    const std::optional<Cache> l3 = last_level_cache(read_system_facts(fixture_roots, 2).caches);
    std::vector<CalibratedLine> sweep_lines;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            for (std::uint32_t block_kb = 1; block_kb <= 131072; block_kb *= 2) {
                // Cache blocks 8 units at -g 2, memory blocks 20.
                sweep_lines.push_back({{benchmark, operation, block_kb}, block_kb >= 65536 ? 20U : 8U, 2});
            }
        }
    }
    sweep_lines[40].units = 7; // REALsweep writing 16 Kb block, the fastest
    std::vector<CalibratedLine> kernel_lines;
    for (const Benchmark benchmark : {Benchmark::fix_flow, Benchmark::real_flow}) {
        for (const Operation operation : {Operation::copy, Operation::scale, Operation::add, Operation::triad}) {
            kernel_lines.push_back({{benchmark, operation, 0}, 26, 1});
        }
    }
    const DefaultPlan plan = choose_default_plan(l3, sweep_lines, kernel_lines, 15);
    ASSERT_EQ(plan.runs.size(), 5U);
    // 100 units at 6 units a 2 Gb, worst case, and 1.15 times as fast:
    // -g 39; the kernels 100 / 25, twice: main memory may be that much
    // faster in the run.
    EXPECT_EQ(plan.runs[0].words, (std::vector<std::string>{"-if", "-m", "128", "-g", "39"}));
    EXPECT_EQ(plan.runs[1].words, (std::vector<std::string>{"-ep", "-m", "43", "-g", "8"}));
    ASSERT_EQ(plan.runs[0].seconds_per_line.size(), 72U);
    ASSERT_EQ(plan.runs[1].seconds_per_line.size(), 8U);
    EXPECT_DOUBLE_EQ(plan.runs[0].seconds_per_line[40], 7.0 * 39 / 2 / 91);
    EXPECT_DOUBLE_EQ(plan.runs[1].seconds_per_line[0], 26.0 * 8 / 91);
    // Then the companions, each one timed run estimated from its 18 blocks
    // (1 Kb to 128 Mb) or, on 15 cpus, 5 thread counts at 4 levels.
    const struct {
        Program program;
        std::vector<std::string> words;
        double seconds;
    } companions[] = {
        {Program::latency, {"--base", "--huge"}, 0.22 * 18 * 2},
        {Program::bandwidth, {}, 0.2 * 18},
        {Program::bandwidth, {"--cores", "all"}, 1.0 * 4 * 5},
    };
    double companion_seconds = 0;
    for (std::size_t at = 0; at < std::size(companions); ++at) {
        EXPECT_EQ(plan.runs[2 + at].program, companions[at].program);
        EXPECT_EQ(plan.runs[2 + at].words, companions[at].words);
        EXPECT_EQ(plan.runs[2 + at].seconds_per_line, std::vector<double>{companions[at].seconds});
        companion_seconds += companions[at].seconds;
    }
    EXPECT_EQ(plan.runs[0].program, Program::vantrel);
    // And the reference before and after the run, 0.3 s each.
    EXPECT_NEAR(plan.seconds_per_saved_run,
                ((63 * 8 + 8 * 20 + 7) * 39.0 / 2 + 8 * 26 * 8.0) / 91 + companion_seconds + 2 * 0.3, 1e-9);
    EXPECT_EQ(plan.reasons,
              (std::vector<std::string>{
                  "-m 128 for the sweeps: the smallest power of two of megabytes that holds 4 times the l3 cache "
                  "(32768 Kb), so that the last blocks measure main memory",
                  "-m 43 for the kernels: their 3 arrays (129 Mb together) hold at least 4 times the l3 cache "
                  "(32768 Kb)",
                  "-g 39 for the sweeps: the line that needs most, REALsweep writing 16 Kb block, lasted 7 units at "
                  "-g 2 (at least 6 by the clock's ±1 unit), so every line lasts 100 units or more even at 1.15 "
                  "times the calibration's pace, as a cache's rate moves by a tenth between runs",
                  "-g 8 for the kernels: the line that needs most, FIXflow Copy, lasted 26 units at -g 1 (at least "
                  "25 by the clock's ±1 unit), so every line lasts 100 units or more even at 2 times the "
                  "calibration's pace, as main memory's rate moves with the other cores' traffic",
                  "vantrel-latency --base --huge: how long one load waits from 1 Kb to the sweeps' largest block, in "
                  "base pages and in transparent huge pages (about 8 s, estimated from its blocks, not calibrated)",
                  "vantrel-bandwidth: each level read, written and copied with the widest accesses the cpu has, on "
                  "one core (about 4 s, estimated from its blocks, not calibrated)",
                  "vantrel-bandwidth --cores all: the same on 1, 2, 4 ... and all 15 cpus allowed at once, each "
                  "thread pinned to its own cpu, which the run's noise lines cannot follow (about 20 s, estimated "
                  "from its blocks, not calibrated)",
              }));
    EXPECT_EQ(scaling_count_of(1), 1U);
    EXPECT_EQ(scaling_count_of(2), 2U);
    EXPECT_EQ(scaling_count_of(8), 4U); // 1 2 4 8
    EXPECT_EQ(scaling_count_of(9), 5U); // 1 2 4 8 9

    // A system that tells no cache size: sized for an assumed one, and said so.
    const DefaultPlan unsized = choose_default_plan(std::nullopt, sweep_lines, kernel_lines);
    EXPECT_EQ(unsized.runs[0].words[2], "256");
    EXPECT_EQ(unsized.runs[1].words[2], "86");
    EXPECT_NE(unsized.reasons[0].find("a last-level cache of 65536 Kb, the system telling no cache size"),
              std::string::npos)
        << unsized.reasons[0];
}

} // namespace
