// vantrel-record from its command line to the saved files. Everything that
// can be refused is refused before vantrel first runs; a run is saved only
// when vantrel ended well, and its bytes are never changed.
#include "record/record.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/build_info.h"
#include "record/child.h"
#include "record/machine.h"
#include "record/options.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "record/system_facts.h"
#include "record/terminal.h"

namespace {

// Exit statuses of vantrel-record's own; vantrel's are passed on as they are.
constexpr int cannot_record = 1;
constexpr int usage_error = 2;
constexpr int vantrel_missing = 127;

void say(const std::string& message)
{
    std::fprintf(stderr, "vantrel-record: %s\n", message.c_str());
}

int refuse_usage(const std::string& message)
{
    say(message);
    std::fprintf(stderr, "Try 'vantrel-record --help' for more information.\n");
    return usage_error;
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) == nullptr ? "" : resolved;
}

struct Vantrel {
    std::string path;
    bool this_build = false; // the vantrel built with vantrel-record
    std::string failure;
};

// The vantrel asked for, else the one installed beside vantrel-record (the
// one of its own build), else the first on PATH.
Vantrel find_vantrel(const std::string& requested)
{
    const std::string own_dir = own_directory();
    const std::string beside = own_dir.empty() ? "" : own_dir + "/vantrel";
    Vantrel vantrel;
    if (!requested.empty()) {
        vantrel.path = find_on_path(requested);
        if (vantrel.path.empty() || access(vantrel.path.c_str(), X_OK) != 0) {
            vantrel.failure = "cannot run " + requested + ": "
                              + (vantrel.path.empty() ? "not found on PATH" : std::strerror(errno));
        }
    } else if (!beside.empty() && access(beside.c_str(), X_OK) == 0) {
        vantrel.path = beside;
    } else {
        vantrel.path = find_on_path("vantrel");
        if (vantrel.path.empty()) {
            vantrel.failure = "cannot find vantrel: it is neither beside vantrel-record (in " + own_dir
                              + ") nor on PATH; name it with --vantrel PATH";
        }
    }
    const std::string resolved = real_path(vantrel.path);
    vantrel.this_build = !resolved.empty() && !beside.empty() && resolved == real_path(beside);
    return vantrel;
}

// "SIGINT" for SIGINT, "signal 40" for one without a name.
std::string signal_name(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation == nullptr ? "signal " + std::to_string(signal) : std::string("SIG") + abbreviation;
}

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// How far the recording has come, for the progress line and its estimate.
struct Progress {
    bool shown = false; // standard error is a terminal
    std::vector<TimedRun> plan; // the timed runs of one vantrel run
    ProgressPoint point;
    std::string pending; // output not yet ended by a line end
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double work_done = 0; // over all runs, as work_of counts it
    double seconds_at_last_result = 0;
};

void draw(Progress& progress)
{
    if (!progress.shown) {
        return;
    }
    const double total_work = work_of(progress.plan, 0, progress.plan.size()) * progress.point.runs;
    const double now = seconds_between(progress.start, std::chrono::steady_clock::now());
    progress.point.seconds_left
        = seconds_left(progress.work_done, progress.seconds_at_last_result, total_work - progress.work_done, now);
    show_status(progress_text(progress.point, progress.plan));
}

void take_output(Progress& progress, std::string_view text)
{
    const std::size_t done_before = progress.point.results_done;
    const std::size_t done_now = done_before + take_result_lines(progress.pending, text);
    if (done_now == done_before) {
        return;
    }
    progress.point.results_done = done_now;
    progress.work_done += work_of(progress.plan, done_before, done_now);
    progress.seconds_at_last_result = seconds_between(progress.start, std::chrono::steady_clock::now());
}

// How a run of vantrel ended.
struct Ending {
    int exit_status = -1; // -1 when a signal ended it
    int killed_by = 0; // the signal that did
    int interruption = 0; // a signal that asked the recording to stop
    std::string failure; // a failure of ours while it ran
    std::string head; // the start of its output, for its banner
};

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
        if (ending.failure.empty() && !write_all(output.fd, text)) {
            ending.failure = "cannot write " + output.final_path + ": " + std::strerror(errno);
            kill(pid, SIGTERM);
        }
        take_output(progress, text);
    } else {
        if (progress.shown) {
            show_status("");
        }
        [[maybe_unused]] const bool shown = write_all(STDERR_FILENO, text);
    }
    draw(progress);
    return true;
}

// Waits until vantrel has ended and everything it wrote has been read. A
// signal asking us to stop is passed on to vantrel, which ends as it would
// have on its own.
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
            ending.failure = std::string("cannot wait for vantrel: ") + std::strerror(errno);
            kill(start.pid, SIGKILL);
            waitpid(start.pid, nullptr, 0);
            return ending;
        }
        if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0
            && !pass_on(terminal_fd, true, output, progress, ending, start.pid)) {
            close(terminal_fd);
            terminal_fd = -1;
        }
        if ((ready[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0
            && !pass_on(error_fd, false, output, progress, ending, start.pid)) {
            close(error_fd);
            error_fd = -1;
        }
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

std::string joined(const std::string& program, const std::vector<std::string>& words)
{
    std::string text = program;
    for (const std::string& word : words) {
        text += " " + word;
    }
    return text;
}

// The machine file's facts for one run, the build's own where the vantrel
// run is the one built with vantrel-record; a vantrel from elsewhere tells
// only its version, in its banner.
MachineFacts run_facts(const RecordOptions& options, const Vantrel& vantrel, std::uint32_t cpu, std::time_t date,
                       const std::string& output_head)
{
    MachineFacts facts = read_system_facts(SystemRoots{}, cpu);
    facts.date = utc_date_text(date);
    if (vantrel.this_build) {
        facts.vantrel_version = built_vantrel_version;
        facts.compiler = built_compiler;
        facts.build_flags = built_timed_loop_flags;
    } else {
        facts.vantrel_version = version_from_banner(output_head);
    }
    facts.command = joined(vantrel.path, options.vantrel_words);
    return facts;
}

// Saves the machine file, then puts the output in place under its name: a
// NAME-K.txt never stands without its NAME-K.machine.
std::string save(PendingFile& output, const MachineFacts& facts, const std::string& machine_path)
{
    PendingFile machine = create_pending(machine_path);
    if (!machine.failure.empty()) {
        return machine.failure;
    }
    if (!write_all(machine.fd, machine_text(facts))) {
        std::string failure = "cannot write " + machine_path + ": " + std::strerror(errno);
        discard_pending(machine);
        return failure;
    }
    std::string failure = commit_pending(machine);
    if (failure.empty()) {
        failure = commit_pending(output);
        if (!failure.empty()) {
            unlink(machine_path.c_str());
        }
    }
    return failure;
}

// The words of the run, without the status it ended with.
std::string run_name(std::uint32_t run, std::uint32_t runs)
{
    return "run " + std::to_string(run) + " of " + std::to_string(runs);
}

// One run, from its pending file to its saved files; the exit status to end
// with, or -1 to go on with the next run.
int record_one(const RecordOptions& options, const Vantrel& vantrel, std::uint32_t cpu, std::uint32_t run,
               int signal_fd, Progress& progress)
{
    PendingFile output = create_pending(saved_output_path(options.name, run));
    if (!output.failure.empty()) {
        say(output.failure);
        return cannot_record;
    }
    progress.point.run = run;
    progress.point.results_done = 0;
    progress.pending.clear();
    draw(progress);

    const std::time_t date = std::time(nullptr);
    const VantrelStart start = start_vantrel(vantrel.path, options.vantrel_words, cpu, output.fd, progress.shown);
    Ending ending;
    if (start.pid > 0) {
        ending = watch(start, signal_fd, output, progress);
    }
    if (progress.shown) {
        show_status("");
    }
    const std::string not_saved = "; " + run_name(run, options.runs) + " not saved";
    if (!start.failure.empty()) {
        discard_pending(output);
        say(start.failure);
        return start.failure_status;
    }
    if (ending.interruption != 0) {
        discard_pending(output);
        say("stopped by " + signal_name(ending.interruption) + not_saved);
        end_by_signal(ending.interruption);
    }
    if (!ending.failure.empty()) {
        discard_pending(output);
        say(ending.failure + not_saved);
        return cannot_record;
    }
    if (ending.killed_by != 0) {
        discard_pending(output);
        say("vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by) + ")"
            + not_saved);
        return 128 + ending.killed_by;
    }
    if (ending.exit_status != 0) {
        discard_pending(output);
        say("vantrel failed with exit status " + std::to_string(ending.exit_status) + not_saved);
        return ending.exit_status;
    }
    // Written straight into the file, the output's banner is read back.
    const std::string head = progress.shown ? ending.head : file_text(output.temporary_path).substr(0, 256);
    const std::string machine_path = saved_machine_path(options.name, run);
    const std::string failure = save(output, run_facts(options, vantrel, cpu, date, head), machine_path);
    if (!failure.empty()) {
        discard_pending(output);
        say(failure + not_saved);
        return cannot_record;
    }
    if (progress.shown) {
        say("saved " + output.final_path + " and " + machine_path);
    }
    return -1;
}

bool is_directory(const std::string& path)
{
    struct stat facts {};
    return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

} // namespace

int run_record(int count, const char* const words[])
{
    const RecordOptionReading reading = read_record_options(std::vector<std::string>(words, words + count));
    const RecordOptions& options = reading.options;
    if (options.help) {
        std::fputs(record_usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : cannot_record;
    }
    if (options.version) {
        std::printf("vantrel-record %s\n", built_vantrel_version);
        return std::fflush(stdout) == 0 ? 0 : cannot_record;
    }
    if (!reading.error.empty()) {
        return refuse_usage(reading.error);
    }
    if (options.name.ends_with('/') || is_directory(options.name)) {
        return refuse_usage("NAME " + options.name
                            + " is a directory; give the saved runs a name in it, as in " + options.name
                            + (options.name.ends_with('/') ? "" : "/") + "mybox");
    }

    if (!runs_a_benchmark(options.vantrel_words)) {
        return refuse_usage("the options for vantrel run no benchmark: choose one or more of -i, -f, -e and -p, "
                            "without -h");
    }

    const Vantrel vantrel = find_vantrel(options.vantrel_path);
    if (!vantrel.failure.empty()) {
        say(vantrel.failure);
        return vantrel_missing;
    }
    const CpuChoice choice = choose_cpu(options.cpu, read_cpu_facts(SystemRoots{}));
    if (!choice.cpu) {
        say(choice.refusal + (options.cpu ? "; choose another with --cpu N" : ""));
        return cannot_record;
    }
    if (!options.force) {
        const std::string existing = first_existing_saved_file(options.name, options.runs);
        if (!existing.empty()) {
            say(existing + " exists; choose another NAME, or add --force to replace the saved runs");
            return cannot_record;
        }
    }
    const int signal_fd = recording_signals_fd();
    if (signal_fd < 0) {
        say(std::string("cannot watch for signals: ") + std::strerror(errno));
        return cannot_record;
    }

    Progress progress;
    progress.shown = error_is_terminal();
    progress.plan = timed_runs(options.vantrel_words);
    progress.point.runs = options.runs;
    for (std::uint32_t run = 1; run <= options.runs; ++run) {
        const int status = record_one(options, vantrel, *choice.cpu, run, signal_fd, progress);
        if (status >= 0) {
            return status;
        }
    }
    return 0;
}
