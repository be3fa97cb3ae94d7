// The fleet's rates of each run: the per-level summary's rates, by level
// and sweep, with the host and CPU of the run's machine file.
#include <gtest/gtest.h>

#include <algorithm>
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

// Real runs of two machines with different caches: each run's levels come
// from its own machine file, and the machines' runs are told apart.
TEST(FleetInputs, TakeEachMachinesOwnLevels)
{
    // long-1 (L1d 32 Kb, L2 512 Kb) names no host; the survey's CPUs of
    // another machine (L1d 48 Kb, L2 1024 Kb) do.
    const ProgramRun run = run_report({"--fleet", "--csv", fixture("long-1.txt"), fixture("fleet-cpus/vm-cpu9-1.txt"),
                                       fixture("fleet-cpus/vm-cpu12-1.txt")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> rows = lines_of(run.out);
    const auto row_of = [&](const std::string& start) {
        const auto found
            = std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(start); });
        return found == rows.end() ? std::string() : *found;
    };
    // cpu 9's L2 reading: the median of its 128, 256 and 512 Kb lines,
    // 32411.83, 33885.09 and 32411.83, each with its clock bounds.
    EXPECT_TRUE(row_of("cpu 9,1,FIXsweep,L2,reading,").starts_with("cpu 9,1,FIXsweep,L2,reading,32411.83,")) << run.out;
    // long-1's L2 reading: of its 128 and 256 Kb lines only (27108.07 and
    // 28131.02), not of 512 Kb, where its L2 ends.
    EXPECT_TRUE(row_of(fixture("long-1.txt") + ",1,FIXsweep,L2,reading,")
                    .starts_with(fixture("long-1.txt") + ",1,FIXsweep,L2,reading,27619.5"))
        << run.out;
    // Only long-1 ran the floating-point sweep.
    EXPECT_NE(row_of(fixture("long-1.txt") + ",1,REALsweep,L1d,reading,"), "");
    EXPECT_EQ(row_of("cpu 9,1,REALsweep"), "");
}

} // namespace
