// Starting the built programs as children and collecting what they wrote.
// Test support only; it never times anything.
#include "record_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

std::vector<std::string> built_program(const std::string& program)
{
    std::vector<std::string> words;
    const char* emulator = std::getenv("VANTREL_EMULATOR");
    std::istringstream split(emulator != nullptr ? emulator : "");
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    words.push_back(program);
    return words;
}

ChildRun run_child(const std::vector<std::string>& command, const ChildSetup& setup)
{
    ChildRun run;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        signal(SIGPIPE, SIG_DFL);
        if (setup.path_variable) {
            setenv("PATH", setup.path_variable->c_str(), 1);
        }
        if (setup.affinity) {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (const std::uint32_t cpu : *setup.affinity) {
                CPU_SET(cpu, &mask);
            }
            sched_setaffinity(0, sizeof mask, &mask);
        }
        std::vector<char*> words;
        for (const std::string& word : command) {
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open_fds = 2;
    while (open_fds > 0 && poll(fds, 2, -1) > 0) {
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
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        run.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

std::vector<std::string> recorder_command(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = built_program(RECORD_PROGRAM);
    if (through_script && std::find(arguments.begin(), arguments.end(), "--vantrel") == arguments.end()) {
        command.insert(command.end(), {"--vantrel", RECORD_VANTREL});
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

ChildRun run_recorder(const std::vector<std::string>& arguments, const ChildSetup& setup)
{
    return run_child(recorder_command(arguments), setup);
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = testing::TempDir() + "record-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
}

ScratchDirectory::~ScratchDirectory()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> file_names(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool wait_for_result_line(const std::string& directory)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : file_names(directory)) {
            if (name.ends_with(".partial") && read_file(directory + "/" + name).find(" Mb/s\n") != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string rates_hidden(const std::string& output)
{
    static const std::regex rate("([0-9]+\\.[0-9][0-9]|Inf|NaN) Mb/s");
    return std::regex_replace(output, rate, "# Mb/s");
}
