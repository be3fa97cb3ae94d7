// Starting a program as a child process for a test, and collecting what it
// wrote and how it ended. Test support only; it never times anything.
#include "common/child.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"

// Runs a program in a child process under a chosen setup and reports its output, exit status or
// ending signal, and processor time. The resolved path, argument words and environment are built
// before the fork; the child then only arranges its descriptors, applies limits and calls execve.
// A Child record carries the process id, the parent's descriptors, the text read so far and one
// deadline from start_child, through any read_output calls, to finish_child, which reaps the
// process. A start that fails in the parent leaves the id at -1 with a reason, which finish_child
// turns into status 127. The last two functions stand apart and read /proc directly.
extern char** environ;

namespace {

// Size must be strictly greater, so the emulator's words with no program after them do not count;
// on a native build the word list is empty and the answer is false.
bool starts_with_words(const std::vector<std::string>& command, const std::vector<std::string>& words)
{
    return !words.empty() && command.size() > words.size() && std::equal(words.begin(), words.end(), command.begin());
}

// The command with the emulator's own memory limit after its words, for a
// built program under qemu; empty, with the reason in `why_not`, under an
// emulator that takes none.
std::vector<std::string> with_emulator_limit(std::vector<std::string> command, long address_space_megabytes,
                                             std::string& why_not)
{
    // front() relies on the list not being empty; start_child calls this only after
    // starts_with_words has matched, which rules an empty list out.
    const std::vector<std::string> emulator = emulator_words();
    const std::string& name = emulator.front();
    // With no '/' in the name, rfind gives npos and npos + 1 wraps to 0, so the whole name is
    // tested; "/usr/bin/qemu-aarch64" is tested as "qemu-aarch64".
    if (name.substr(name.rfind('/') + 1).rfind("qemu-", 0) != 0) {
        why_not = "cannot limit the memory of a program run under " + name + "\n";
        return {};
    }
    const std::string limit = std::to_string(address_space_megabytes) + "M";
    // The option must stand before the program's path, or the program would receive it as its own
    // argument: with 512, "qemu-aarch64 -L dir prog" becomes "qemu-aarch64 -L dir -R 512M prog".
    command.insert(command.begin() + static_cast<std::ptrdiff_t>(emulator.size()), {"-R", limit});
    return command;
}

// The path of the program `name` names: itself if it holds a '/', else the
// first executable file of that name on our PATH; empty if there is none.
std::string program_path(const std::string& name)
{
    // A name with a '/' is not checked here; if it cannot be run, execve fails in the child, which
    // exits with 127.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current directory.
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Our environment with the setup's variables set or unset, as "NAME=value".
std::vector<std::string> child_environment(const RunSetup& setup)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    for (const auto& [name, value] : setup.environment) {
        const std::string prefix = name + "=";
        // The '=' in the prefix keeps longer names apart: changing PATH leaves PATH_EXTRA alone.
        // Removing the old entry before adding the new one avoids duplicates, and when the setup
        // names a variable twice the later pair wins.
        std::erase_if(variables, [&prefix](const std::string& v) { return v.rfind(prefix, 0) == 0; });
        if (value) variables.push_back(prefix + *value);
    }
    return variables;
}

// The pointers lead into the strings' own storage, so `words` must outlive the result and stay
// unchanged until execve; the closing null is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Standard input as the setup asks, in the parent: the descriptor the child
// reads, -1 for a closed one; a text is held in a file already unlinked.
int input_descriptor(const RunSetup& setup)
{
    switch (setup.input) {
    case Input::closed: return -1;
    case Input::file: return open(setup.input_path.c_str(), O_RDONLY | O_CLOEXEC);
    case Input::text: {
        std::string pattern = ::testing::TempDir() + "child-input-XXXXXX";
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        unlink(pattern.c_str());
        // The whole text is written before the fork, so nobody has to feed the child while it
        // runs. The child shares this descriptor's offset, so without the seek back to 0 it would
        // meet the end of the file at once.
        if (!write_all(fd, setup.input_text) || lseek(fd, 0, SEEK_SET) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    case Input::null_device: break;
    }
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// One end of a standard stream in the parent: `child_end` is what the child
// gets (-1: closed), `parent_end` what the parent reads (-1: nothing).
struct StreamEnds {
    int child_end = -1;
    int parent_end = -1;
};

// The descriptors opened here are close-on-exec, so the program keeps only the copies that
// make_standard puts in place.
StreamEnds stream_ends(Sink sink, const std::string& path)
{
    StreamEnds ends;
    int ends_of_pipe[2];
    switch (sink) {
    case Sink::pipe:
    case Sink::abandoned_pipe:
        if (pipe2(ends_of_pipe, O_CLOEXEC) != 0) break;
        ends.child_end = ends_of_pipe[1];
        ends.parent_end = ends_of_pipe[0];
        // With the only reading end closed before the fork, the child's first write already finds
        // no reader: it raises SIGPIPE, or fails with EPIPE where that signal is ignored.
        if (sink == Sink::abandoned_pipe) {
            close(ends.parent_end);
            ends.parent_end = -1;
        }
        break;
    case Sink::file: ends.child_end = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); break;
    case Sink::closed:
    case Sink::terminal: break;
    }
    return ends;
}

// In the child: `fd` becomes `target`, or `target` is closed for -1.
void make_standard(int fd, int target)
{
    if (fd < 0) {
        close(target);
    } else if (fd == target) {
        // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
        // cleared by hand. In the other branch the copy made by dup2 starts with the flag clear.
        fcntl(fd, F_SETFD, 0);
    } else {
        dup2(fd, target);
    }
}

// In the child, once its standard streams are in place: everything else the
// setup asks for, then the program. Exits with 127 if it cannot start, 125
// if it cannot join its control group.
[[noreturn]] void become_program(const RunSetup& setup, const std::vector<std::string>& command, bool emulated,
                                 char* const* words, char* const* variables)
{
    // execve resets caught signals but keeps ignored ones ignored, so a disposition inherited from
    // the test's own launcher would otherwise reach the program. The setup's ignored signals come
    // after this loop so that they override it.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signal_number, SIG_DFL);
    }
    for (const int signal_number : setup.ignored_signals) {
        std::signal(signal_number, SIG_IGN);
    }
    // The mask of blocked signals also survives execve; a signal left blocked would never be
    // delivered to a program that does not unblock it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setup.affinity) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (const std::uint32_t cpu : *setup.affinity) {
            CPU_SET(cpu, &mask);
        }
        sched_setaffinity(0, sizeof mask, &mask);
    }
    // An emulated program already has its limit in the -R option, so RLIMIT_AS is left alone for
    // it.
    if (setup.address_space_megabytes > 0 && !emulated) {
        // Megabytes to bytes: 512 << 20 is 536870912. Soft and hard limits are set alike, so an
        // unprivileged program cannot raise its own.
        const rlim_t bytes = static_cast<rlim_t>(setup.address_space_megabytes) << 20;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (setup.file_size_bytes > 0) {
        const rlimit limit{static_cast<rlim_t>(setup.file_size_bytes), static_cast<rlim_t>(setup.file_size_bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.file_mode_mask) {
        umask(*setup.file_mode_mask);
    }
    if (!setup.control_group.empty()) {
        const int procs = open((setup.control_group + "/cgroup.procs").c_str(), O_WRONLY);
        // Writing 0 to cgroup.procs moves the writing process itself, so the program belongs to
        // the group from its first instruction.
        if (procs < 0 || write(procs, "0\n", 2) != 2) _exit(125);
        close(procs);
    }
    execve(words[0], words, variables);
    // Reached only when execve has failed. The message goes to the child's standard error, and
    // _exit skips the exit handlers and the buffered output copied from the parent by the fork.
    std::fprintf(stderr, "cannot start %s: %s\n", command[0].c_str(), std::strerror(errno));
    _exit(127);
}

// Reads what is there on the ready descriptor into `text`; false at its end.
bool read_some(int fd, std::string& text)
{
    char buffer[65536];
    ssize_t count = 0;
    do {
        count = read(fd, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return false; // a terminal says EIO once its last user has gone
    text.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// Clamped at 0 because poll takes a negative timeout as "wait for ever"; a moment already past
// therefore makes poll return at once.
int milliseconds_until(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The -1 makes a second call harmless and makes poll skip the entry when `fd` sits in a pollfd.
void close_end(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// finish_child can come here twice for one child, once while reading and once while waiting;
// `timed_out` keeps it to one kill and one reported failure. The killed child still has to be
// reaped by the caller.
void fail_for_time(Child& child, ProgramRun& run)
{
    if (!run.timed_out) {
        kill(child.pid, SIGKILL);
        run.timed_out = true;
        ADD_FAILURE() << "the child " << child.pid << " still ran after "
                      << std::chrono::duration_cast<std::chrono::seconds>(child.setup.timeout).count()
                      << " seconds; killed";
    }
}

// A regular file's text; nothing from a device such as /dev/full.
std::string text_of_regular_file(const std::string& path)
{
    struct stat file { };
    return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) ? read_file(path) : std::string();
}

} // namespace

std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
    const char* text = std::getenv("VANTREL_EMULATOR");
    std::istringstream split(text != nullptr ? text : "");
    // Splits at any run of blanks and knows no quoting, so a path with a space in it becomes two
    // words.
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> command_for(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = emulator_words();
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

Child start_child(const std::vector<std::string>& command, const RunSetup& setup)
{
    Child child;
    child.setup = setup;
    // The time allowed runs from here, not from each later call: read_output and finish_child
    // share this one deadline.
    child.deadline = std::chrono::steady_clock::now() + setup.timeout;
    const bool emulated = starts_with_words(command, emulator_words());
    std::vector<std::string> words = command;
    if (setup.address_space_megabytes > 0 && emulated) {
        words = with_emulator_limit(command, setup.address_space_megabytes, child.not_started);
        if (words.empty()) return child;
    }
    // execve does no PATH search, so the resolved path replaces the first word; the program sees
    // it as its argv[0], while messages keep the name as given.
    words[0] = program_path(command[0]);
    if (words[0].empty()) {
        child.not_started = "cannot start " + command[0] + ": not found on PATH\n";
        return child;
    }
    std::vector<std::string> environment = child_environment(setup);
    const std::vector<char*> word_pointers = pointers_to(words);
    const std::vector<char*> variable_pointers = pointers_to(environment);

    if (setup.output == Sink::terminal) {
        int terminal = -1;
        // forkpty gives the child the terminal as all three standard streams, so the setup's input
        // and error choices are not consulted in this branch. The child's side never returns from
        // become_program.
        child.pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child.pid == 0) {
            become_program(setup, command, emulated, word_pointers.data(), variable_pointers.data());
        }
        if (terminal >= 0) fcntl(terminal, F_SETFD, FD_CLOEXEC); // no later child holds it open
        child.out_fd = terminal;
    } else {
        const int input = input_descriptor(setup);
        // input_descriptor gives -1 both for a closed input and for a failure; only the setup
        // tells them apart.
        if (input < 0 && setup.input != Input::closed) {
            child.not_started = "cannot open the standard input of " + command[0] + ": " + std::strerror(errno) + "\n";
            return child;
        }
        const StreamEnds out = stream_ends(setup.output, setup.output_path);
        const StreamEnds err = stream_ends(setup.error, setup.error_path);
        child.pid = fork();
        if (child.pid == 0) {
            make_standard(input, STDIN_FILENO);
            make_standard(out.child_end, STDOUT_FILENO);
            make_standard(err.child_end, STDERR_FILENO);
            become_program(setup, command, emulated, word_pointers.data(), variable_pointers.data());
        }
        // The parent must drop its copies of the writing ends: while one stays open the pipe never
        // reports its end, and finish_child would read on until the deadline.
        for (const int fd : {input, out.child_end, err.child_end}) {
            if (fd >= 0) close(fd);
        }
        child.out_fd = out.parent_end;
        child.err_fd = err.parent_end;
    }
    if (child.pid < 0) {
        child.not_started = "cannot start " + command[0] + ": " + std::strerror(errno) + "\n";
        close_end(child.out_fd);
        close_end(child.err_fd);
    }
    return child;
}

bool read_output(Child& child, std::chrono::milliseconds limit, const std::string& wanted)
{
    // Whichever comes first ends the wait, so a long `limit` cannot outlast the child's own
    // deadline.
    const auto end = std::min(child.deadline, std::chrono::steady_clock::now() + limit);
    // The search covers all the text read so far, so words that arrived during an earlier call are
    // found without waiting. Standard error is not read here; it stays in its pipe until
    // finish_child.
    while (child.out_fd >= 0 && (wanted.empty() || child.out.find(wanted) == std::string::npos)) {
        pollfd ready{child.out_fd, POLLIN, 0};
        const int waited = poll(&ready, 1, milliseconds_until(end));
        if (waited < 0 && errno == EINTR) continue;
        if (waited <= 0) break;
        if (!read_some(child.out_fd, child.out)) close_end(child.out_fd);
    }
    return !wanted.empty() && child.out.find(wanted) != std::string::npos;
}

bool has_ended(const Child& child)
{
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so wait4 can still fetch its status. With WNOHANG,
    // waitid also returns 0 when nothing has ended, and then si_pid keeps the 0 it was given
    // above. An id of -1 or a failing waitid counts as ended.
    return child.pid < 0 || waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0
        || info.si_pid != 0;
}

// Meant to be called once for each child: it reaps the process and sets the id to -1, after which
// another call would report status 127.
ProgramRun finish_child(Child& child)
{
    ProgramRun run;
    if (child.pid < 0) {
        run.err = child.not_started;
        run.exit_status = 127;
        return run;
    }
    // Both pipes are read until the child has closed them, so neither can
    // fill up.
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    std::string* texts[2] = {&child.out, &child.err};
    // poll skips entries whose descriptor is negative, so a stream that has ended, or never had a
    // pipe, drops out while the other is still read.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const int waited = poll(fds, 2, milliseconds_until(child.deadline));
        if (waited < 0 && errno == EINTR) continue;
        if (waited <= 0) {
            fail_for_time(child, run);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN: a closed pipe with nothing left in it may
            // report only POLLHUP, and the read that follows then finds the end.
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !read_some(fds[i].fd, *texts[i])) {
                close_end(fds[i].fd);
            }
        }
    }
    close_end(fds[0].fd);
    close_end(fds[1].fd);
    // The array held copies of these numbers, now closed; left in the record, they could later
    // name some unrelated descriptor.
    child.out_fd = -1;
    child.err_fd = -1;
    // The end of the output is not the end of the process: a child may close its streams and run
    // on, and one writing to files has no pipe to watch at all. Hence the check every 5 ms up to
    // the deadline.
    while (!has_ended(child) && std::chrono::steady_clock::now() < child.deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!has_ended(child)) fail_for_time(child, run);

    int status = 0;
    rusage usage{};
    // Blocks until the child is gone, which is near by now: it has either ended or been sent
    // SIGKILL. wait4 is used because it gives the resource usage along with the status.
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // User and system time are added as seconds and microseconds apart: 1 s + 250000 µs and 0 s +
    // 500000 µs give 1.75.
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A file is read back only now, after the child has ended, so that its last writes are
    // included.
    run.out = child.setup.output == Sink::file ? text_of_regular_file(child.setup.output_path) : child.out;
    run.err = child.setup.error == Sink::file ? text_of_regular_file(child.setup.error_path) : child.err;
    child.pid = -1;
    return run;
}

ProgramRun run_child(const std::vector<std::string>& command, const RunSetup& setup)
{
    Child child = start_child(command, setup);
    return finish_child(child);
}

double cpu_seconds_of(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may itself contain spaces or ')', so the fields
    // are counted from the last ')'.
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) return -1;
    // After the name: the state, then ten fields before the user and system
    // times, counted in clock ticks.
    std::istringstream fields(stat.substr(after_name + 1));
    std::string skipped;
    for (int field = 0; field < 11; ++field) {
        fields >> skipped;
    }
    long long user_ticks = 0;
    long long system_ticks = 0;
    if (!(fields >> user_ticks >> system_ticks)) return -1;
    // At 100 ticks a second, 150 user and 50 system ticks give 2.0 seconds.
    return static_cast<double>(user_ticks + system_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code error;
    // With the error code given, a /proc that cannot be opened yields an empty loop, and so an
    // empty list, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only names made wholly of digits are processes; entries such as "meminfo" are passed
        // over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_file("/proc/" + name + "/stat");
        const std::size_t after_name = stat.rfind(')');
        // A process can vanish between the listing and this read; without a usable stat line it is
        // left out.
        if (after_name == std::string::npos) continue;
        std::istringstream fields(stat.substr(after_name + 1));
        std::string state;
        pid_t its_parent = 0;
        // The parent's id is the second field after the name, straight after the state.
        if (fields >> state >> its_parent && its_parent == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}
