// The fleet's rates of each run: the per-level summary's rates, by level
// and sweep, with the host and CPU of the run's machine file.
#include <gtest/gtest.h>

#include <sstream>

#include "report/model/fleet_levels.h"
#include "report/read/parse.h"
#include "report/read/text.h"
#include "report_run.h"

namespace {

constexpr const char* small_machine = "host: node7\ncpu: 3\nl1d cache: 32 Kb\nl2 cache: 512 Kb\n";

// A FIXsweep writing at these block sizes and rates, under one pass size.
SavedRun sweep_run(const std::vector<std::pair<unsigned, const char*>>& lines)
{
    std::string text = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n1Gb per pass mode\n\n";
    for (const auto& [block_kb, rate] : lines) {
        const std::string block = std::to_string(block_kb);
        text += concat(
            {"INTEGER | WRITING ", std::string(6 - block.size(), ' '), block, " Kb block: ", rate, " Mb/s\n"});
    }
    std::istringstream input(text);
    Result<SavedRun> run = parse_run(input, "run.txt");
    EXPECT_TRUE(run.value) << run.failure.message;
    return run.value.value_or(SavedRun{});
}

Comparison compare(const std::vector<SavedRun>& runs, const std::vector<std::optional<MachineFacts>>& machines)
{
    return build_comparison(runs, make_series(runs.size(), 1), machines, false, 10);
}

TEST(FleetInputs, TakeEachLevelsMedianOverItsCountedBlocksAndMemoryLast)
{
    // L1d counts 1..16 Kb, L2 65..256 Kb, memory from 2048 Kb; 32, 64 and
    // 512 Kb lie between levels and count for none, and Inf is no rate. At
    // 1 Gb per pass 60.00 Mb/s reads as a whole count of clock units, and
    // its bounds widen the band; the other texts tell no count.
    const SavedRun run = sweep_run({{1, "100.00"},
                                    {2, "110.00"},
                                    {4, "120.00"},
                                    {8, "130.00"},
                                    {16, "Inf"},
                                    {32, "999.00"},
                                    {64, "999.00"},
                                    {128, "60.00"},
                                    {256, "80.00"},
                                    {512, "999.00"},
                                    {2048, "10.00"},
                                    {4096, "20.00"}});
    const std::vector<FleetInput> inputs = fleet_inputs(compare({run}, {read_machine_file(small_machine).machine}));
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].host, "node7");
    EXPECT_EQ(inputs[0].cpu, 3u);
    std::vector<std::string> rates;
    for (const auto& [key, rate] : inputs[0].rates) {
        rates.push_back(concat({fleet_key_name(key, true), " ", rate_text(rate.rate_mb_per_s), " ",
                                rate_text(rate.band.low_mb_per_s), "..", rate_text(rate.band.high_mb_per_s)}));
    }
    EXPECT_EQ(
        rates,
        (std::vector<std::string>{"FIXsweep L1d write 115.00 115.00..115.00", "FIXsweep L2 write 70.00 69.98..70.02",
                                  "FIXsweep memory write 15.00 15.00..15.00"}));
}

TEST(FleetInputs, KeepTheClockBandsOfTheSummaryAndNoLevelsWithoutAMachine)
{
    const std::vector<SavedRun> runs{parsed_fixture("long-1.txt"), parsed_fixture("long-2.txt")};
    const Comparison comparison
        = compare(runs, {read_machine_file(read_file(fixture("long-1.machine"))).machine, std::nullopt});
    const std::vector<FleetInput> inputs = fleet_inputs(comparison);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[1].rates.empty()) << "no machine file, no levels";
    EXPECT_TRUE(inputs[1].host.empty());
    // Every level of both sweeps and both operations, each rate inside a
    // band the clock made wider than the rate alone.
    EXPECT_EQ(inputs[0].rates.size(), 4u * 4u);
    for (const auto& [key, rate] : inputs[0].rates) {
        EXPECT_LT(rate.band.low_mb_per_s, rate.rate_mb_per_s) << fleet_key_name(key, true);
        EXPECT_GT(rate.band.high_mb_per_s, rate.rate_mb_per_s) << fleet_key_name(key, true);
    }
    const SweepAtLevel& l2 = comparison.series[0].levels[1].sweeps[0];
    const FleetKey key{l2.benchmark, 2, "L2", l2.operation};
    ASSERT_TRUE(l2.rate);
    EXPECT_EQ(inputs[0].rates.at(key).rate_mb_per_s, l2.rate->rate_mb_per_s);
}

} // namespace
