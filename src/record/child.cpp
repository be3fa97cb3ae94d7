// Starting vantrel pinned to one CPU, with its output into a file or a
// pseudo-terminal. Nothing here reads or changes what vantrel prints.
#include "record/child.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A signal to stop that was ignored when vantrel-record started (as under
// nohup) is left ignored, and vantrel inherits that: the run goes on.
sigset_t recording_signal_set()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCHLD);
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction current { };
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&signals, signal);
        }
    }
    return signals;
}

// What went wrong in the child before vantrel ran, sent back to the parent.
struct ChildFailure {
    int step; // 0: pinning to the CPU, 1: starting the program
    int error;
};

[[noreturn]] void child_fails(int report_fd, int step)
{
    const ChildFailure failure{step, errno};
    // Nothing can be done if the parent has gone; it learns from the status.
    [[maybe_unused]] const ssize_t written = write(report_fd, &failure, sizeof failure);
    _exit(127);
}

// In the child, between fork and exec: only calls safe there.
[[noreturn]] void become_vantrel(const std::string& program, std::vector<char*>& words, const cpu_set_t& mask,
                                 int output_fd, int error_fd, int report_fd, pid_t recorder)
{
    // A recorder killed outright can neither stop vantrel nor save its run:
    // vantrel ends with it rather than go on pinned to its CPU. Should the
    // recorder have died before this was set, the parent is already another.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != recorder) {
        _exit(127);
    }
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
        child_fails(report_fd, 0);
    }
    if (dup2(output_fd, STDOUT_FILENO) < 0 || (error_fd >= 0 && dup2(error_fd, STDERR_FILENO) < 0)) {
        child_fails(report_fd, 1);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action { };
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &default_action, nullptr); // ignored by the recorder alone
    execv(program.c_str(), words.data());
    child_fails(report_fd, 1);
}

// A terminal that hands vantrel's bytes on as written: without output
// processing a line end stays "\n" instead of becoming "\r\n".
bool open_plain_terminal(int& master_fd, int& slave_fd)
{
    if (openpty(&master_fd, &slave_fd, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    termios settings{};
    if (tcgetattr(slave_fd, &settings) != 0) {
        return false;
    }
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return tcsetattr(slave_fd, TCSANOW, &settings) == 0 && fcntl(master_fd, F_SETFD, FD_CLOEXEC) == 0;
}

void close_if_open(int fd)
{
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace

VantrelStart start_vantrel(const std::string& program, const std::vector<std::string>& arguments, std::uint32_t cpu,
                           int output_fd, bool watched)
{
    return start_on_cpus(program, arguments, CpuSet{cpu}, output_fd, watched);
}

VantrelStart start_on_cpus(const std::string& program, const std::vector<std::string>& arguments, const CpuSet& cpus,
                           int output_fd, bool watched)
{
    VantrelStart start;
    // Made before the fork: the child only hands it to the kernel.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const std::uint32_t cpu : cpus) {
        if (cpu < CPU_SETSIZE) {
            CPU_SET(cpu, &mask);
        }
    }
    std::vector<char*> words{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        words.push_back(const_cast<char*>(argument.c_str()));
    }
    words.push_back(nullptr);

    int slave_fd = -1;
    int error_pipe[2] = {-1, -1};
    int report_pipe[2] = {-1, -1};
    const auto give_up = [&](const char* what) {
        start.failure = Failure{std::string("cannot ") + what + ": " + std::strerror(errno)};
        for (const int fd :
             {start.terminal_fd, slave_fd, error_pipe[0], error_pipe[1], report_pipe[0], report_pipe[1]}) {
            close_if_open(fd);
        }
        start.terminal_fd = -1;
        return start;
    };
    if (watched && !open_plain_terminal(start.terminal_fd, slave_fd)) {
        return give_up("open a pseudo-terminal for vantrel's output");
    }
    if ((watched && pipe2(error_pipe, O_CLOEXEC) != 0) || pipe2(report_pipe, O_CLOEXEC) != 0) {
        return give_up("make a pipe");
    }
    const pid_t recorder = getpid();
    start.pid = fork();
    if (start.pid < 0) {
        return give_up("start a process");
    }
    if (start.pid == 0) {
        become_vantrel(program, words, mask, watched ? slave_fd : output_fd, error_pipe[1], report_pipe[1], recorder);
    }
    close_if_open(slave_fd);
    close_if_open(error_pipe[1]);
    close(report_pipe[1]);
    start.error_fd = error_pipe[0];

    // The report pipe closes unread when exec succeeds.
    ChildFailure failure{};
    ssize_t count = 0;
    do {
        count = read(report_pipe[0], &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    close(report_pipe[0]);
    if (count == static_cast<ssize_t>(sizeof failure)) {
        const std::string what = failure.step == 0
            ? (cpus.size() == 1 ? "cannot run on CPU " : "cannot run on CPUs ") + cpu_list_text(cpus)
            : "cannot run " + program;
        start.failure = Failure{what + ": " + std::strerror(failure.error), failure.step == 0 ? 1 : 127};
    }
    return start;
}

void keep_off_cpu(std::uint32_t cpu, const CpuSet& allowed)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    bool elsewhere = false;
    for (const std::uint32_t other : allowed) {
        if (other != cpu && other < CPU_SETSIZE) {
            CPU_SET(other, &mask);
            elsewhere = true;
        }
    }
    if (elsewhere) {
        // Only a courtesy to the run: where it fails, the run is still pinned.
        sched_setaffinity(0, sizeof mask, &mask);
    }
}

int recording_signals_fd()
{
    const sigset_t signals = recording_signal_set();
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return -1;
    }
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

int take_signal(int signal_fd)
{
    signalfd_siginfo info{};
    const ssize_t count = read(signal_fd, &info, sizeof info);
    return count == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

void end_by_signal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal);
}

std::string find_on_path(const std::string& program_name)
{
    if (program_name.find('/') != std::string::npos) {
        return program_name;
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return "";
    }
    std::string rest = path;
    while (true) {
        const std::size_t colon = rest.find(':');
        // An empty entry is the current directory, as the shell takes it.
        const std::string_view entry = std::string_view(rest).substr(0, colon);
        std::string candidate(entry.empty() ? std::string_view(".") : entry);
        candidate += '/';
        candidate += program_name;
        struct stat facts { };
        if (stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string::npos) {
            return "";
        }
        rest.erase(0, colon + 1);
    }
}

std::string own_directory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}
