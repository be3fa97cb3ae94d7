// Runs a program as a child process, without a shell, and collects what it
// printed and its exit status. Test support only; it never times anything.
#pragma once

#include <string>
#include <vector>

struct CommandRun {
    std::string out;
    std::string err;
    int exit_status = -1; // 127 when the program could not be started
};

// `arguments[0]` is looked up on PATH unless it holds a '/'.
CommandRun run_command(const std::vector<std::string>& arguments, const std::string& input_path = "/dev/null");

// The words that start the built vantrel-report with `arguments`, and the
// same as shell text (quoted) for tests that need a shell's redirections. On
// a cross build the emulator comes first; the tests start the program in no
// other way.
std::vector<std::string> report_command(const std::vector<std::string>& arguments = {});
std::string report_shell_command();

// A fresh empty directory for one test.
std::string make_temporary_directory();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// The path of a file in tests/report/fixtures.
std::string fixture(const std::string& name);
