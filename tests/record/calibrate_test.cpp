// The default plan's calibration with the real vantrel (through the
// emulator on a cross build), at the smallest sizes: what it ran and read,
// never how fast, so that it passes on any machine.
#include <algorithm>
#include <regex>
#include <sched.h>

#include <gtest/gtest.h>

#include "record/calibrate.h"
#include "record/child.h"
#include "record_run.h"

namespace {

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

TEST(Calibration, RunsAtTheGivenSizesUntilTheDecidingLinesAreTrusted)
{
    const int signal_fd = recording_signals_fd();
    ASSERT_GE(signal_fd, 0);
    // Lines of a few units are trusted here, so that a fast machine has
    // little to repeat; the rule is the same as the default plan's.
    constexpr std::uint32_t trusted_units = 3;
    const Result<Calibration> calibration
        = calibrate(recorded_vantrel(), first_own_cpu(), 1, 1, signal_fd, false, trusted_units);
    ASSERT_TRUE(calibration.value) << calibration.failure.message;
    const Calibration& done = *calibration.value;
    EXPECT_EQ(done.interruption, 0);

    // Each part starts at -g 1 at its own size; any run after it has a
    // larger -g, and the sweeps' no larger a block.
    ASSERT_GE(done.commands.size(), 2U);
    EXPECT_EQ(done.commands.front(), "-if -m 1 -g 1");
    const auto kernels_first = std::find(done.commands.begin(), done.commands.end(), "-ep -m 1 -g 1");
    ASSERT_NE(kernels_first, done.commands.end());
    for (auto at = done.commands.begin(); at != done.commands.end(); ++at) {
        if (at != done.commands.begin() && at != kernels_first) {
            EXPECT_TRUE(
                std::regex_match(*at, std::regex(at < kernels_first ? "-if -m 1 -g [0-9]+" : "-ep -m 1 -g [0-9]+")))
                << *at;
        }
    }
    EXPECT_LE(done.commands.size(), 2 * (most_calibration_rounds + most_deciding_line_runs))
        << testing::PrintToString(done.commands);

    // Every line of the first runs: 11 blocks, written and read, by both
    // sweeps; four kernels each.
    EXPECT_EQ(done.sweep_lines.size(), 44U);
    EXPECT_EQ(done.kernel_lines.size(), 8U);
    for (const auto* lines : {&done.sweep_lines, &done.kernel_lines}) {
        for (const CalibratedLine& line : *lines) {
            EXPECT_GE(line.gigabytes_per_pass, 1);
        }
    }
    // It stopped because the line that decides -g was trusted, or after
    // its last run.
    const std::size_t sweep_runs = static_cast<std::size_t>(kernels_first - done.commands.begin());
    if (sweep_runs < most_calibration_rounds + most_deciding_line_runs) {
        EXPECT_FALSE(deciding_line_again(PlanPart::sweeps, done.sweep_lines, 1, trusted_units));
    }
    if (done.commands.size() - sweep_runs < most_calibration_rounds + most_deciding_line_runs) {
        EXPECT_FALSE(deciding_line_again(PlanPart::kernels, done.kernel_lines, 1, trusted_units));
    }
}

} // namespace
