// Watching a vantrel run: every byte of its output into the file, its
// messages passed on, each result line moving the progress line on even
// when several arrive in one read, and how it ended.
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/child.h"
#include "common/files.h"
#include "record/child.h"
#include "record/watch.h"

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

std::string written_to(int fd)
{
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t count; (count = pread(fd, buffer, sizeof buffer, at)) > 0; at += count) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// A watched run of `vantrel` with `words`, its progress line drawn on our
// standard error, which is captured: what it wrote, what was drawn, and how
// it ended.
struct WatchedRun {
    Ending ending;
    std::string output;
    std::string drawn;
    std::size_t results = 0;
};

WatchedRun watch_run(const std::string& vantrel, const std::vector<std::string>& words)
{
    WatchedRun watched;
    const int signal_fd = recording_signals_fd();
    PendingFile output;
    output.fd = memfd_create("watched-output", MFD_CLOEXEC);
    output.final_path = "the watched output";
    EXPECT_GE(signal_fd, 0);
    EXPECT_GE(output.fd, 0);
    Progress progress;
    progress.shown = true;
    progress.plan = timed_runs(words);
    progress.point.run = 1;
    progress.point.runs = 1;
    const VantrelStart start = start_vantrel(vantrel, words, first_own_cpu(), output.fd, true);
    EXPECT_FALSE(start.failure) << start.failure->message;
    testing::internal::CaptureStderr();
    watched.ending = watch(start, signal_fd, output, progress);
    watched.drawn = testing::internal::GetCapturedStderr();
    watched.output = written_to(output.fd);
    watched.results = progress.point.results_done;
    close(output.fd);
    close(signal_fd);
    return watched;
}

TEST(Watch, ShowsEachResultOfAReadThatCarriesSeveral)
{
    const WatchedRun run = watch_run(fixtures + "/burst-vantrel", {"-e"});
    EXPECT_EQ(run.ending.exit_status, 0);
    EXPECT_EQ(run.results, 4U);
    // Every state in order, the last one with no timed run left.
    std::size_t drawn_at = 0;
    for (const char* state : {"\rrun 1 of 1: FIXflow Scale (2 of 4), ", "\rrun 1 of 1: FIXflow Add (3 of 4), ",
                              "\rrun 1 of 1: FIXflow Triad (4 of 4), ", "\rrun 1 of 1, "}) {
        const std::size_t found = run.drawn.find(state, drawn_at);
        ASSERT_NE(found, std::string::npos) << state << " not in what followed the state before it in\n" << run.drawn;
        drawn_at = found + 1;
    }
    // The output as it was written, its line ends those of a file.
    const ProgramRun direct = run_child({fixtures + "/burst-vantrel", "-e"});
    EXPECT_EQ(run.output, direct.out);
    EXPECT_TRUE(run.ending.head.starts_with("Vantrel (DOS) v1.21 - write and read rates of one core\n"));
}

TEST(Watch, PassesVantrelsMessagesOnAndTellsItsStatus)
{
    const WatchedRun run = watch_run(fixtures + "/failing-vantrel", {"-i"});
    EXPECT_EQ(run.ending.exit_status, 3);
    EXPECT_EQ(run.ending.killed_by, 0);
    EXPECT_EQ(run.ending.interruption, 0);
    // After the progress line was cleared.
    EXPECT_NE(run.drawn.find("\r\033[Kvantrel: cannot go on\n"), std::string::npos) << run.drawn;
    EXPECT_EQ(run.output, "Vantrel (DOS) v1.21 - partial\n");

    const WatchedRun killed = watch_run(fixtures + "/killed-vantrel", {"-i"});
    EXPECT_EQ(killed.ending.exit_status, -1);
    EXPECT_EQ(killed.ending.killed_by, SIGKILL);
}

} // namespace
