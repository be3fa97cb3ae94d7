// On a console each sweep label is on the screen while its timed run goes
// on; into a pipe nothing is written until the buffer fills or the exit.
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program/run_program.h"

namespace {

// A first timed run that lasts minutes on any machine: 4095 gigabytes
// through a 1 Kb block.
const std::vector<std::string> long_run = program_command({"-i", "-m1", "-g4095"});

// Appends what arrives on fd within `milliseconds`, or until `wanted` has
// arrived; returns what was read.
std::string read_for(int fd, int milliseconds, const std::string& wanted = {})
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (wanted.empty() || text.find(wanted) == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

void stop(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(Console, ShowsTheLabelWhileItsTimedRunGoesOn)
{
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        exec_command(long_run);
    }
    const std::string label = "INTEGER | WRITING      1 Kb block: ";
    std::string screen = read_for(terminal, 60000, label);
    screen += read_for(terminal, 300);
    stop(child);
    close(terminal);
    EXPECT_NE(screen.find("Vantrel (DOS) v1.21"), std::string::npos) << screen;
    EXPECT_NE(screen.find("4095Gb per pass mode"), std::string::npos) << screen;
    ASSERT_NE(screen.find(label), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Mb/s"), std::string::npos) << screen; // the run is still going on
}

TEST(Console, WritesNothingIntoAPipeBeforeTheBufferFills)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        exec_command(long_run);
    }
    close(out[1]);
    const std::string early = read_for(out[0], 1000);
    // Still running: it started, and its silence is the buffer's.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);
    stop(child);
    close(out[0]);
    EXPECT_EQ(early, "");
}

} // namespace
