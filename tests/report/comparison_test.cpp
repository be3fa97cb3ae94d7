// Steps found in real runs of one machine: long runs step where its caches
// end, short runs give no step the long runs do not, and clock noise none.
//
// The fixtures were run one after another, pinned with taskset to CPU 9 of
// a 15-CPU virtual machine that others were using at the same time (load
// about 15): long-N.txt by `vantrel -ifep -g 32 -m 128`, short-N.txt by
// `vantrel -ifep -g 1`. Each NAME.machine was written from /sys and /proc:
// a 32 Kb L1d and a 512 Kb L2 per CPU, a 32768 Kb L3 shared by all 15.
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

#include "report_run.h"
#include "report/comparison.h"
#include "report/parse.h"
#include "report/text.h"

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
std::vector<std::string> steps_of(const SeriesView& series)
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
                << benchmark_name(short_sweeps[sweep].benchmark) << " "
                << operation_name(short_sweeps[sweep].operation) << " " << block_kb << " Kb";
        }
    }
}

TEST(RealRuns, TheShortRunsClockNoiseGivesNoStep)
{
    // Their lines last 2 to 8 units: their rates jump by a quarter or more
    // between neighbouring block sizes of one level. The band alone called
    // those jumps steps; with each rate's bounds, none is.
    const Comparison comparison = repeats_of(short_runs);
    const SeriesView& series = comparison.series.front();
    EXPECT_EQ(steps_of(series), (std::vector<std::string>{"FIXsweep writing:", "FIXsweep reading:",
                                                          "REALsweep writing:", "REALsweep reading:"}));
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

} // namespace
