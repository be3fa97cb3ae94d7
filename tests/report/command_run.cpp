// Child processes and files for the tests: posix_spawn with the standard
// streams sent to files, so nothing depends on a shell or on pipe sizes.
#include "command_run.h"

#include "common/emulator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its three standard streams on files, waits for it and returns what it
// wrote with its exit status. run_command makes a temporary directory of its own for the two
// outputs and removes it whether or not the program could be started. environ is declared here
// because POSIX leaves that to the program.
extern char** environ;

CommandRun run_command(const std::vector<std::string>& arguments, const std::string& input_path)
{
    const std::string directory = make_temporary_directory();
    const std::string out_path = directory + "/out";
    const std::string err_path = directory + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The pointers borrow the text of `arguments`, which outlives the spawn, and the list has to
    // end with a null pointer.
    std::vector<char*> words;
    for (const std::string& argument : arguments) {
        words.push_back(const_cast<char*>(argument.c_str()));
    }
    words.push_back(nullptr);

    CommandRun run;
    pid_t child = 0;
    // The error number is the return value, not errno, hence strerror(failure) below.
    const int failure = posix_spawnp(&child, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        run.err = "cannot start " + arguments[0] + ": " + std::strerror(failure);
        run.exit_status = 127;
        std::filesystem::remove_all(directory);
        return run;
    }
    int status = 0;
    // Without the retry, a wait interrupted by a signal would leave status at 0, which reads as a
    // successful exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after the child has ended, so that its output is there, and before the directory is
    // removed.
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::filesystem::remove_all(directory);
    return run;
}

std::vector<std::string> report_command(const std::vector<std::string>& arguments)
{
    return command_for(REPORT_PROGRAM, arguments);
}

std::string report_shell_command()
{
    return shell_command_for(REPORT_PROGRAM);
}

std::string make_temporary_directory()
{
    // mkdtemp replaces the X's in place, so this string must be writable and becomes the result.
    std::string pattern = ::testing::TempDir() + "vantrel-report-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a directory from " << pattern;
    }
    return pattern;
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty text, not an error.
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string fixture(const std::string& name)
{
    return std::string(REPORT_FIXTURES) + "/" + name;
}
