// Runs the built vantrel as a child process and collects what it printed.
// Test support only; it never times anything.
#include "program/run_program.h"

#include "common/emulator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads both pipes until the child has closed them, so neither can fill up.
void drain(int out_fd, int err_fd, ProgramRun& run)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open_fds = out_fd >= 0 ? 2 : 1;
    if (out_fd < 0) fds[0].fd = -1;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
}

// The command of a run, with the emulator's memory limit when there is one.
// Returns false when the limit cannot be given to the emulator.
bool command_of_run(const std::vector<std::string>& arguments, long address_space_megabytes,
                    std::vector<std::string>& command)
{
    command = program_command(arguments);
    const std::vector<std::string> emulator = emulator_words();
    if (address_space_megabytes <= 0 || emulator.empty()) return true;
    const std::string& name = emulator.front();
    if (name.substr(name.rfind('/') + 1).rfind("qemu-", 0) != 0) return false;
    const std::string limit = std::to_string(address_space_megabytes) + "M";
    command.insert(command.begin() + static_cast<std::ptrdiff_t>(emulator.size()), {"-R", limit});
    return true;
}

} // namespace

std::vector<std::string> program_command(const std::vector<std::string>& arguments)
{
    return command_for(VANTREL_BINARY, arguments);
}

void exec_command(const std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(const_cast<char*>(word.c_str()));
    }
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    std::fprintf(stderr, "cannot start %s: %s\n", pointers[0], std::strerror(errno));
    _exit(127);
}

ProgramRun run_program(const std::vector<std::string>& arguments, RunSetup setup)
{
    const bool emulated = !emulator_words().empty();
    std::vector<std::string> command;
    if (!command_of_run(arguments, setup.address_space_megabytes, command)) {
        ProgramRun refused;
        refused.err = "cannot limit the memory of a program run under " + emulator_words().front();
        return refused;
    }
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    const bool piped = setup.output == Output::pipe || setup.output == Output::abandoned_pipe;
    if (piped && pipe(out_pipe) != 0) return {};
    if (setup.output == Output::abandoned_pipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    if (pipe(err_pipe) != 0) return {};

    const pid_t child = fork();
    if (child == 0) {
        if (piped) {
            dup2(out_pipe[1], STDOUT_FILENO);
            if (out_pipe[0] >= 0) close(out_pipe[0]);
            close(out_pipe[1]);
        } else if (setup.output == Output::full_device) {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, STDOUT_FILENO);
            close(full);
        } else {
            close(STDOUT_FILENO);
        }
        dup2(err_pipe[1], STDERR_FILENO);
        close(err_pipe[0]);
        close(err_pipe[1]);
        signal(SIGPIPE, SIG_DFL);
        if (setup.address_space_megabytes > 0 && !emulated) {
            const rlim_t bytes = static_cast<rlim_t>(setup.address_space_megabytes) << 20;
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        exec_command(command);
    }

    ProgramRun run;
    if (piped) close(out_pipe[1]);
    close(err_pipe[1]);
    drain(out_pipe[0], err_pipe[0], run);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        run.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

std::string with_rates_hidden(const std::string& out)
{
    static const std::regex rate("([0-9]+\\.[0-9][0-9]|Inf|NaN) Mb/s");
    return std::regex_replace(out, rate, "# Mb/s");
}
