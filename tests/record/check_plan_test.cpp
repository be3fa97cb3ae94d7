// The node check's plan: the blocks it reads for each machine, and its
// figures found in outputs written by the programs' own format modules.
#include <gtest/gtest.h>

#include "format/bandwidth_lines.h"
#include "format/cores_lines.h"
#include "format/latency_lines.h"
#include "record/check_plan.h"

namespace {

// Follows the node check's plan from a machine's caches to its figures: the blocks chosen, the
// arguments each program gets, the runs repeated and the numbers picked out of the outputs. The
// lines to be read are built by the format modules' own writers and mixed with decoys of another
// operation, block, page mode or thread count, so a figure taken from the wrong line fails. This
// helper builds one machine's cache list, sizes in Kb, and leaves out a level whose size is
// nullopt.
std::vector<Cache> caches(std::optional<std::uint64_t> l1d, std::optional<std::uint64_t> l2,
                          std::optional<std::uint64_t> l3)
{
    // The instruction cache is in every list, even that of the machine with no data cache. That
    // row expects no blocks at all, which holds only if check_blocks passes this entry over.
    std::vector<Cache> list{{1, CacheType::instruction, 32, 1}};
    const std::pair<std::uint32_t, std::optional<std::uint64_t>> levels[] = {{1, l1d}, {2, l2}, {3, l3}};
    for (const auto& [level, size] : levels) {
        if (size) {
            list.push_back({level, level == 1 ? CacheType::data : CacheType::unified, *size, std::nullopt});
        }
    }
    return list;
}

TEST(CheckPlan, ReadsABlockWellInsideEachLevel)
{
    // The L1d and L2 blocks are the largest power of two within half the cache: half of 1280 Kb is
    // 640, so 512. The memory block is the smallest power of two that is at least four times the
    // last cache, and no less than 1024 Kb: 4 x 12288 is 49152, so 65536.
    const std::tuple<const char*, std::vector<Cache>, std::optional<CheckBlocks>> cases[] = {
        // 48 Kb L1d, 1280 Kb L2, 32 Mb L3: 16, 512 and twice the L2's, 4096
        // Kb; memory 128 Mb.
        {"three levels", caches(48, 1280, 32768), CheckBlocks{16, 512, 4096, 131072}},
        {"powers of two", caches(32, 1024, 32768), CheckBlocks{16, 512, 2048, 131072}},
        // Twice the L2, 4096 Kb, would be more than a quarter of the L3.
        {"a small L3", caches(48, 1280, 12288), CheckBlocks{16, 512, 2048, 65536}},
        // A quarter of a 4 Mb L3 is no larger than its 1 Mb L2: no L3 figure.
        {"an L3 hardly larger than the L2", caches(32, 1024, 4096), CheckBlocks{16, 512, std::nullopt, 16384}},
        {"no L3", caches(32, 2048, std::nullopt), CheckBlocks{16, 1024, std::nullopt, 8192}},
        // With no level below named, a quarter of the L3 still.
        {"an L3 alone", caches(std::nullopt, std::nullopt, 32768),
         CheckBlocks{std::nullopt, std::nullopt, 8192, 131072}},
        // A tiny machine still reaches memory with a whole megabyte.
        {"one small cache", caches(16, std::nullopt, std::nullopt), CheckBlocks{8, std::nullopt, std::nullopt, 1024}},
        {"no data cache", caches(std::nullopt, std::nullopt, std::nullopt), std::nullopt},
    };
    for (const auto& [what, machine, blocks] : cases) {
        // Whole optionals are compared, so a block given for a level that should have none fails
        // just as a wrong size does.
        EXPECT_EQ(check_blocks(machine), blocks) << what;
    }
}

TEST(CheckPlan, RunsEachProgramToTheMemoryBlock)
{
    // Both one-core commands must reach the same memory block in different units: 131072 Kb is
    // passed as 131072 to --block-kb, but as 131072 / 1024 = 128 to --max-mb.
    const CheckBlocks blocks{16, 512, 8192, 131072};
    EXPECT_EQ(one_core_bandwidth_arguments(blocks), (std::vector<std::string>{"--max-mb", "128", "--rounds", "5"}));
    EXPECT_EQ(latency_arguments(blocks), (std::vector<std::string>{"--block-kb", "131072", "--rounds", "5"}));
    EXPECT_EQ(all_core_bandwidth_arguments(), (std::vector<std::string>{"--cores", "all", "--rounds", "3"}));
}

// The merge at the end starts from two measurements of which only the first has l2_read. Its 7
// must survive, so that repeating some of the runs loses no figure of the others.
TEST(CheckPlan, MeasuresAgainTheRunsOfTheSlowFiguresAndKeepsTheBetter)
{
    // Two slow figures of one run ask for that run once. The runs come back in a fixed order, not
    // in that of the figures: the last row names an all-core figure first and still expects
    // latency first.
    const std::pair<std::vector<CheckFigure>, std::vector<PlanRun>> cases[] = {
        {{}, {}},
        {{CheckFigure::l2_read, CheckFigure::memory_read}, {PlanRun::one_core_bandwidth}},
        {{CheckFigure::all_core_memory_write, CheckFigure::memory_latency},
         {PlanRun::latency, PlanRun::all_core_bandwidth}},
        {{CheckFigure::all_core_memory_read, CheckFigure::l1d_read, CheckFigure::memory_latency},
         {PlanRun::latency, PlanRun::one_core_bandwidth, PlanRun::all_core_bandwidth}},
    };
    for (const auto& [slow, runs] : cases) {
        EXPECT_EQ(runs_again(slow), runs) << slow.size();
    }
    // The higher bandwidth and the lower latency, whichever measurement had it.
    EXPECT_EQ(
        better_figures({{CheckFigure::l1d_read, 300}, {CheckFigure::memory_latency, 90}, {CheckFigure::l2_read, 7}},
                       {{CheckFigure::l1d_read, 350}, {CheckFigure::memory_latency, 120}}),
        (std::map<CheckFigure, double>{
            {CheckFigure::l1d_read, 350}, {CheckFigure::l2_read, 7}, {CheckFigure::memory_latency, 90}}));
}

// Each pair is a block in Kb and its read rate in GB/s. The write line comes before the read line
// of the same block, so a reader that takes the first line at a block gets a rate 1000 too high.
std::string one_core_output(const std::vector<std::pair<std::uint64_t, double>>& reads)
{
    std::string text = "# vantrel-bandwidth: one core\n";
    for (const auto& [block, rate] : reads) {
        for (const char* operation : {"write", "read", "copy"}) {
            BandwidthLine line;
            line.operation = operation;
            line.block_kb = block;
            line.width = "avx512";
            // Writes and copies at other rates, so that a figure taken
            // from the wrong operation shows.
            line.gigabytes_per_second = line.operation == "read" ? rate : rate + 1000;
            text += bandwidth_line_text(line) + "\n";
        }
    }
    return text;
}

TEST(CheckPlan, TakesOneCoresReadsAtItsBlocks)
{
    const CheckBlocks blocks{16, 512, 8192, 131072};
    // The plan has no block of 8 or 65536 Kb, so 300 and 40 must not turn up in the figures. The
    // maps are compared exactly, which works because these rates are whole quarters that a double
    // holds without rounding.
    const std::string output
        = one_core_output({{8, 300}, {16, 405.25}, {512, 204}, {8192, 81.5}, {65536, 40}, {131072, 38.75}});
    const Result<std::map<CheckFigure, double>> figures = one_core_figures(output, blocks);
    ASSERT_TRUE(figures.value) << figures.failure.message;
    EXPECT_EQ(*figures.value,
              (std::map<CheckFigure, double>{{CheckFigure::l1d_read, 405.25},
                                             {CheckFigure::l2_read, 204},
                                             {CheckFigure::l3_read, 81.5},
                                             {CheckFigure::memory_read, 38.75}}));
    // A level the plan has no block for is left out, not looked for.
    const Result<std::map<CheckFigure, double>> no_l3
        = one_core_figures(output, CheckBlocks{16, 512, std::nullopt, 131072});
    ASSERT_TRUE(no_l3.value);
    EXPECT_FALSE(no_l3.value->contains(CheckFigure::l3_read));

    // The output stops after 512 Kb, so the L3 and memory blocks are both missing. The message
    // names the first of them, 8192 Kb, and the figures already found are not returned.
    const Result<std::map<CheckFigure, double>> cut = one_core_figures(one_core_output({{16, 1}, {512, 1}}), blocks);
    EXPECT_FALSE(cut.value);
    EXPECT_EQ(cut.failure.message, "vantrel-bandwidth's output has no read line of 8192 Kb");
    EXPECT_EQ(cut.failure.exit_status, 2);
}

TEST(CheckPlan, TakesTheBasePageLatencyAtTheMemoryBlock)
{
    const CheckBlocks blocks{16, 512, 8192, 131072};
    // Banner, header lines and rows are put together with empty lines between them, so the reader
    // has to find its row behind text that is not a row.
    std::string output = latency_banner_line("1.21") + "\n\n";
    for (const std::string& line : latency_header_lines({7, 64, 4096, 1, 3.1, 5})) {
        output += line + "\n";
    }
    output += "\n";
    // Each of the first two rows shares one thing with the wanted one, the page mode or the block,
    // and both come before it. Matching on only one of the two would give 95.5 or 80.25 instead of
    // 101.125.
    const std::tuple<PageMode, std::uint32_t, double> rows[]
        = {{PageMode::base, 65536, 95.5}, {PageMode::huge, 131072, 80.25}, {PageMode::base, 131072, 101.125}};
    for (const auto& [mode, block, ns] : rows) {
        LatencyRow row;
        row.mode = mode;
        row.block_kb = block;
        row.ns_per_load = ns;
        row.cycles_per_load = ns * 3;
        if (mode == PageMode::huge) {
            row.huge_percent = 100;
        }
        output += latency_line(row) + "\n";
    }
    const Result<std::map<CheckFigure, double>> figures = latency_figures(output, blocks);
    ASSERT_TRUE(figures.value) << figures.failure.message;
    EXPECT_EQ(*figures.value, (std::map<CheckFigure, double>{{CheckFigure::memory_latency, 101.125}}));

    // The output's largest base-page row is at 131072 Kb. Asked for 262144 Kb, the reader must
    // fail and not fall back on that row.
    const Result<std::map<CheckFigure, double>> other_block
        = latency_figures(output, CheckBlocks{16, 512, 8192, 262144});
    EXPECT_EQ(other_block.failure.message, "vantrel-latency's output has no base-page line of 262144 Kb");
    // Text with no latency row is a failure, not an empty map of figures.
    EXPECT_FALSE(latency_figures("not an output\n", blocks).value);
}

TEST(CheckPlan, TakesTheMemoryAggregatesOfEveryCore)
{
    std::string output = "# cores: 4 CPUs 0,1,2,3 (4 physical cores, 1 node, 1 last-level cache)\n";
    // Only the memory read and write lines at 4 threads count. The lines at 1 thread match in
    // level and operation, the L3 line in threads and operation, and the copy line in threads and
    // level, so dropping any one condition lets a wrong line in.
    const std::tuple<std::uint32_t, const char*, const char*, double> lines[] = {
        {1, "memory", "read", 19},   {1, "memory", "write", 17},    {4, "L3", "read", 268},
        {4, "memory", "read", 50.5}, {4, "memory", "write", 53.25}, {4, "memory", "copy", 87},
    };
    for (const auto& [threads, level, operation, rate] : lines) {
        CoresLine line;
        line.threads = threads;
        line.level = level;
        line.operation = operation;
        // The same block stands on every line, L3 included, so it cannot help to tell the lines
        // apart.
        line.block_kb = 32768;
        line.width = "avx512";
        line.gigabytes_per_second = rate;
        output += cores_line_text(line) + "\n";
    }
    const Result<std::map<CheckFigure, double>> figures = all_core_figures(output);
    ASSERT_TRUE(figures.value) << figures.failure.message;
    EXPECT_EQ(*figures.value,
              (std::map<CheckFigure, double>{{CheckFigure::all_core_memory_read, 50.5},
                                             {CheckFigure::all_core_memory_write, 53.25}}));
    // A comment line alone holds no figure, and the reader must say so and not return an empty
    // map.
    const Result<std::map<CheckFigure, double>> none = all_core_figures("# cores: nothing ran\n");
    EXPECT_EQ(none.failure.message, "vantrel-bandwidth's output has no memory read and write lines on every core");
}

} // namespace
