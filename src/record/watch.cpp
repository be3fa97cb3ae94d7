// Watching a running vantrel and keeping its progress line. Every byte it
// writes to its terminal goes into the pending file as it came.
#include "record/watch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/terminal.h"
#include "support/files.h"

namespace {

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Counts the results one line at a time: a read that carries several result
// lines still shows each state they pass through, however the recorder was
// scheduled beside vantrel. The state the last of them reaches is drawn by
// the caller, as that of a read with one.
void take_output(Progress& progress, std::string_view text)
{
    bool counted = false;
    while (!text.empty()) {
        const std::size_t line_end = text.find('\n');
        const std::size_t taken = line_end == std::string_view::npos ? text.size() : line_end + 1;
        const std::size_t done_before = progress.point.results_done;
        const std::size_t done_now = done_before + take_result_lines(progress.pending, text.substr(0, taken));
        text.remove_prefix(taken);
        if (done_now == done_before) {
            continue;
        }
        if (counted) {
            draw(progress); // the state the result before this one reached
        }
        counted = true;
        progress.point.results_done = done_now;
        progress.work_done += work_of(progress.plan, done_before, done_now);
        progress.seconds_at_last_result = seconds_between(progress.start, std::chrono::steady_clock::now());
    }
}

// Reads what a watched vantrel writes: its output into the pending file and
// the progress, its standard error on to ours, with the progress line
// cleared first. False once the descriptor has closed.
bool pass_on(int fd, bool is_output, PendingFile& output, Progress& progress, Ending& ending, pid_t pid)
{
    char buffer[65536];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
        return true;
    }
    if (count <= 0) {
        return false; // a terminal whose writer has gone reads EIO, a pipe 0
    }
    const std::string text(buffer, static_cast<std::size_t>(count));
    if (is_output) {
        if (ending.head.size() < 256) {
            ending.head += text.substr(0, 256);
        }
        const int error = ending.failure ? 0 : write_all(output.fd, text);
        if (error != 0) {
            ending.failure = Failure{"cannot write " + output.final_path + ": " + std::strerror(error)};
            kill(pid, SIGTERM);
        }
        take_output(progress, text);
    } else {
        if (progress.shown) {
            show_status("");
        }
        (void)write_all(STDERR_FILENO, text); // vantrel's messages, passed on
    }
    draw(progress);
    return true;
}

} // namespace

void draw(Progress& progress)
{
    if (!progress.shown) {
        return;
    }
    const double total_work = progress.total_work.value_or(work_of(progress.plan, 0, progress.plan.size())
                                                           * progress.point.runs * static_cast<double>(progress.cpus));
    const double now = seconds_between(progress.start, std::chrono::steady_clock::now());
    progress.point.seconds_left
        = seconds_left(progress.work_done, progress.seconds_at_last_result, total_work - progress.work_done, now);
    // A calibrated plan's work is its estimated seconds: before the first
    // rates are in, the plan itself tells how long is left.
    if (!progress.point.seconds_left && has_estimates(progress.plan)) {
        progress.point.seconds_left = std::max(0.0, total_work - now);
    }
    show_status(progress_text(progress.point, progress.plan));
}

void count_whole_run(Progress& progress)
{
    const std::size_t done = progress.point.results_done;
    progress.point.results_done = done + 1;
    progress.work_done += work_of(progress.plan, done, done + 1);
    progress.seconds_at_last_result = seconds_between(progress.start, std::chrono::steady_clock::now());
    draw(progress);
}

Ending watch(const VantrelStart& start, int signal_fd, PendingFile& output, Progress& progress)
{
    Ending ending;
    bool reaped = false;
    int terminal_fd = start.terminal_fd;
    int error_fd = start.error_fd;
    while (!reaped || terminal_fd >= 0 || error_fd >= 0) {
        pollfd ready[3] = {{signal_fd, POLLIN, 0}, {terminal_fd, POLLIN, 0}, {error_fd, POLLIN, 0}};
        // Once a second the estimate of the time left counts down.
        if (poll(ready, 3, progress.shown ? 1000 : -1) < 0 && errno != EINTR) {
            ending.failure = Failure{std::string("cannot wait for vantrel: ") + std::strerror(errno)};
            kill(start.pid, SIGKILL);
            waitpid(start.pid, nullptr, 0);
            return ending;
        }
        // Each stream is passed on while it lasts, and closed once it ends.
        const auto pass_on_ready = [&](const pollfd& entry, int& fd, bool from_terminal) {
            if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0
                && !pass_on(fd, from_terminal, output, progress, ending, start.pid)) {
                close(fd);
                fd = -1;
            }
        };
        pass_on_ready(ready[1], terminal_fd, true);
        pass_on_ready(ready[2], error_fd, false);
        if ((ready[0].revents & POLLIN) != 0) {
            const int signal = take_signal(signal_fd);
            if (signal != 0 && signal != SIGCHLD && !reaped) {
                ending.interruption = signal;
                kill(start.pid, signal);
            }
        }
        int status = 0;
        if (!reaped && waitpid(start.pid, &status, WNOHANG) == start.pid) {
            reaped = true;
            if (WIFEXITED(status)) {
                ending.exit_status = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                ending.killed_by = WTERMSIG(status);
            }
        }
        if (ready[1].revents == 0 && ready[2].revents == 0 && ready[0].revents == 0) {
            draw(progress);
        }
    }
    return ending;
}
