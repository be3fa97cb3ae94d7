// The recorder's whole default plan on a fixture machine: its caches from a
// sysfs tree of another machine (32 Kb l1d, 512 Kb l2, 16 Mb l3 shared by
// 8), its calibration run by a stand-in vantrel whose rates depend only on
// the block, and the plan it chooses and says; and the plan of given words.
#include <filesystem>
#include <sched.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record/child.h"
#include "record/record_plan.h"

namespace {

const std::string fixtures = RECORD_FIXTURES;

std::uint32_t first_own_cpu()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    sched_getaffinity(0, sizeof mask, &mask);
    for (std::uint32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            return cpu;
        }
    }
    return 0;
}

// The fixture machine's tree under `directory`, its one described CPU
// numbered `cpu`: the calibration runs pinned there, so it must be ours.
SystemRoots fixture_machine(const std::string& directory, std::uint32_t cpu)
{
    std::filesystem::copy(fixtures + "/machine-16mb", directory, std::filesystem::copy_options::recursive);
    const std::string cpus = directory + "/sys/devices/system/cpu/";
    if (cpu != 0) {
        std::filesystem::rename(cpus + "cpu0", cpus + "cpu" + std::to_string(cpu));
    }
    return {directory + "/proc", directory + "/sys"};
}

TEST(RecordPlan, TheDefaultPlanOfAFixtureMachine)
{
    ScratchDirectory dir;
    Recording recording;
    recording.cpu = first_own_cpu();
    recording.roots = fixture_machine(dir.path, recording.cpu);
    recording.options.runs = 3;
    recording.allowed = {0, 1, 2, 3}; // a scaling run of 1, 2 and 4 threads
    recording.vantrel.path = fixtures + "/calibrating-vantrel";
    recording.signal_fd = recording_signals_fd();
    ASSERT_GE(recording.signal_fd, 0);

    testing::internal::CaptureStderr();
    const PlanChoice choice = default_record_plan(recording);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(choice.plan) << choice.failure.message << "\n" << said;
    EXPECT_EQ(choice.interruption, 0);
    const RecordPlan& plan = *choice.plan;

    // 4 × 16 Mb is 64 Mb, a power of two, for the sweeps; 22 Mb arrays are
    // the fewest whose three hold it (66 Mb). The sweeps' first lines, at
    // 50000 Mb/s, last 1 unit at -g 1, too short to trust: the second
    // calibrating run repeats only the blocks that may decide (-m 1), at
    // -g 6, for the sweeps' 12 trusted units, where 1 Kb lasts 11 units,
    // one short: it is measured again at -g 7, 13 units (12 at least), and
    // 68 gigabytes a line make 100 units even 1.15 times as fast. Copy, at 12000 Mb/s, lasts 15
    // units at -g 1 and 31 at -g 2: 14 gigabytes make 100 units even at
    // twice that pace.
    EXPECT_EQ(plan.runs,
              (std::vector<std::vector<std::string>>{{"-if", "-m", "64", "-g", "68"},
                                                     {"-ep", "-m", "22", "-g", "14"},
                                                     {"--base", "--huge"},
                                                     {},
                                                     {"--cores", "all"}}));
    EXPECT_EQ(plan.programs,
              (std::vector<Program>{Program::vantrel, Program::vantrel, Program::latency, Program::bandwidth,
                                    Program::bandwidth}));
    // The progress line's plan: 4 × 17 sweep lines, then 8 kernel lines,
    // then one for each companion's run, each with its estimate.
    ASSERT_EQ(plan.timed_runs.size(), 4U * 17U + 8U + 3U);
    for (const TimedRun& timed : plan.timed_runs) {
        EXPECT_GT(timed.estimated_seconds, 0) << timed.what;
    }
    EXPECT_EQ(plan.timed_runs.front().what, "FIXsweep writing 1 Kb block");
    EXPECT_EQ(plan.timed_runs[4 * 17 + 7].what, "REALflow Triad");
    EXPECT_EQ(plan.timed_runs[4 * 17 + 8].what, "vantrel-latency --base --huge");
    EXPECT_EQ(plan.timed_runs.back().what, "vantrel-bandwidth --cores all");

    const std::string cpu = std::to_string(recording.cpu);
    const std::vector<std::string> lines = {
        "vantrel-record: no options for vantrel: calibrating on CPU " + cpu
            + " to size the sweeps and the kernels for this machine (not saved)\n",
        " s with vantrel -if -m 64 -g 1, -if -m 1 -g 6, -if -m 1 -g 7, -ep -m 22 -g 1, -ep -m 22 -g 2\n",
        "vantrel-record: each run is vantrel -if -m 64 -g 68, then vantrel -ep -m 22 -g 14, then vantrel-latency "
        "--base --huge, then vantrel-bandwidth, then vantrel-bandwidth --cores all: about ",
        "vantrel-record: chosen because -m 64 for the sweeps: the smallest power of two of megabytes that holds 4 "
        "times the l3 cache (16384 Kb), so that the last blocks measure main memory\n",
        "vantrel-record: chosen because -m 22 for the kernels: their 3 arrays (66 Mb together) hold at least 4 times "
        "the l3 cache (16384 Kb)\n",
        "vantrel-record: chosen because -g 68 for the sweeps: the line that needs most, FIXsweep writing 1 Kb block, "
        "lasted 13 units at -g 7 (at least 12 by the clock's ±1 unit)",
        "vantrel-record: chosen because -g 14 for the kernels: the line that needs most, FIXflow Copy, lasted 31 "
        "units at -g 2 (at least 30 by the clock's ±1 unit)",
        // 17 blocks from 1 Kb to 64 Mb, in two page modes at 0.22 s; one
        // mode at 0.2 s; 3 thread counts at 4 levels (three caches, memory).
        "vantrel-record: chosen because vantrel-latency --base --huge: how long one load waits from 1 Kb to the "
        "sweeps' largest block, in base pages and in transparent huge pages (about 7 s, estimated from its blocks, "
        "not calibrated)\n",
        "vantrel-record: chosen because vantrel-bandwidth: each level read, written and copied with the widest "
        "accesses the cpu has, on one core (about 3 s, ",
        "vantrel-record: chosen because vantrel-bandwidth --cores all: the same on 1, 2, 4 ... and all 4 cpus allowed "
        "at once, each thread pinned to its own cpu, which the run's noise lines cannot follow (about 12 s, ",
    };
    std::size_t said_at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = said.find(line, said_at);
        ASSERT_NE(found, std::string::npos) << line << " not in what followed in\n" << said;
        said_at = found + line.size();
    }
    // The machine file keeps the same reasons.
    ASSERT_EQ(plan.reasons.size(), 7U);
    EXPECT_DOUBLE_EQ(plan.timed_runs[4 * 17 + 8].estimated_seconds, 0.22 * 17 * 2);
    EXPECT_DOUBLE_EQ(plan.timed_runs[4 * 17 + 9].estimated_seconds, 0.2 * 17);
    EXPECT_DOUBLE_EQ(plan.timed_runs[4 * 17 + 10].estimated_seconds, 1.0 * 4 * 3);
    EXPECT_NE(said.find("chosen because " + plan.reasons[3] + "\n"), std::string::npos) << plan.reasons[3];
}

TEST(RecordPlan, GivenWordsAreOneRunAsTheyCame)
{
    const RecordPlan plan = given_plan({"-e", "-g", "1", "-m", "1"});
    EXPECT_EQ(plan.runs, (std::vector<std::vector<std::string>>{{"-e", "-g", "1", "-m", "1"}}));
    EXPECT_TRUE(plan.reasons.empty());
    ASSERT_EQ(plan.timed_runs.size(), 4U);
    EXPECT_EQ(plan.timed_runs[1].what, "FIXflow Scale");
}

} // namespace
