// vantrel-record as a process among others: started with standard
// descriptors closed, killed outright while vantrel runs, and every
// program's --help and --version written where nothing can be written.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "record_run.h"

namespace {

const std::string gated_vantrel = std::string(RECORD_FIXTURES) + "/gated-vantrel";

TEST(Process, RecordsWithItsStandardDescriptorsClosed)
{
    RunSetup in_and_out_closed;
    in_and_out_closed.input = Input::closed;
    in_and_out_closed.output = Sink::closed;
    RunSetup all_closed = in_and_out_closed;
    all_closed.error = Sink::closed;
    const std::pair<const char*, RunSetup> cases[] = {
        {"standard input and output closed", in_and_out_closed},
        {"standard input, output and error closed", all_closed},
    };
    for (const auto& [what, setup] : cases) {
        SCOPED_TRACE(what);
        ScratchDirectory dir;
        const std::string name = dir.path + "/box";
        const ProgramRun run = run_recorder({name, "-e", "-g", "0", "-m", "1"}, setup);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(without_closing_line(without_disturbances(run.err)), "");
        const std::string saved = read_file(name + "-1.txt");
        EXPECT_TRUE(saved.starts_with("Vantrel (DOS) v1.21")) << saved;
        EXPECT_NE(saved.find("AVERAGE:"), std::string::npos) << saved;
        EXPECT_TRUE(read_file(name + "-1.machine").starts_with("host: "));
    }
}

// A reader of its messages that went away (a closed pipe) costs the
// recording its messages, never its runs: it says it removed a leftover
// before the first run, and says where it saved them at its end.
TEST(Process, GoesOnWhenItsStandardErrorIsABrokenPipe)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/box";
    Child ended = start_child({"true"});
    const pid_t gone = ended.pid;
    ASSERT_EQ(finish_child(ended).exit_status, 0);
    write_file(name + "-1.txt." + std::to_string(gone) + ".partial", "left by a killed recording\n");
    RunSetup broken;
    broken.error = Sink::abandoned_pipe;
    const ProgramRun run = run_recorder({"--runs", "2", name, "-e", "-g", "0", "-m", "1"}, broken);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(file_names(dir.path),
              (std::vector<std::string>{"box-1.machine", "box-1.txt", "box-2.machine", "box-2.txt"}));
}

// Whether a process that is not our child has ended: gone, or a zombie its
// new parent has not reaped yet.
bool process_has_ended(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The line reads "pid (name) state ...", and the name may itself hold spaces or parentheses,
    // so the last ")" is the one that ends it. In "42 (a) b) Z 1" that is at 8, and the state is
    // two further on, at 10.
    const std::size_t name_end = stat.rfind(')');
    // No ")" at all is taken to mean that the process has no stat line left.
    return name_end == std::string::npos || stat.substr(name_end + 2, 1) == "Z";
}

// Waits until a process that is not our child has ended, or `deadline` has
// passed; whether it has ended. Its pidfd becomes readable when it exits;
// where the kernel or an emulator gives none, its state is looked at again
// until the deadline.
bool wait_for_end(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd exited{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            ready = poll(&exited, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        return ready > 0 || process_has_ended(pid);
    }
    while (!process_has_ended(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return process_has_ended(pid);
}

TEST(Process, ItsVantrelEndsWhenItIsKilled)
{
    ScratchDirectory dir;
    // No reference beside the run: vantrel is the recorder's one child.
    Child recorder = start_recorder(
        {"--vantrel", gated_vantrel, "--vantrel-bandwidth", "/nonexistent/vantrel-bandwidth", dir.path + "/box", "-i"});
    ASSERT_GT(recorder.pid, 0) << recorder.not_started;
    // The gate never opens: vantrel runs until something ends it.
    std::vector<pid_t> vantrel;
    while (vantrel.empty() && std::chrono::steady_clock::now() < recorder.deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        vantrel = children_of(recorder.pid);
    }
    ASSERT_EQ(vantrel.size(), 1u);
    ASSERT_EQ(kill(recorder.pid, SIGKILL), 0);

    // Nothing else would ever end it: it waits for a gate that never opens,
    // so only the signal its parent's death sends it can, before the
    // harness's deadline.
    EXPECT_TRUE(wait_for_end(vantrel.front(), recorder.deadline));
    if (!process_has_ended(vantrel.front())) {
        kill(vantrel.front(), SIGKILL);
    }
    EXPECT_EQ(finish_child(recorder).signal, SIGKILL);
}

TEST(Process, EveryProgramSaysWhenItsHelpCannotBeWritten)
{
    const struct {
        std::vector<std::string> command;
        std::string name;
    } cases[] = {
        {recorder_command({"--help"}), "vantrel-record"},
        {recorder_command({"--version"}), "vantrel-record"},
        {report_command({"--help"}), "vantrel-report"},
        {report_command({"--version"}), "vantrel-report"},
        {vantrel_command({"-h"}), "vantrel"},
    };
    // On Linux each write to /dev/full fails with "No space left on device". Output is often
    // buffered, so the failure may appear only at the final flush, and a program that ignored it
    // would exit with 0.
    RunSetup full;
    full.output = Sink::file;
    full.output_path = "/dev/full";
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name + " " + one.command.back());
        const ProgramRun run = run_child(one.command, full);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, one.name + ": cannot write the output: No space left on device\n");
    }
}

} // namespace
