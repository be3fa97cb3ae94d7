// Runs the built vantrel as a child process and collects what it printed.
// Test support only; it never times anything.
#pragma once

#include <string>
#include <vector>

// Where the child's standard output goes: a pipe that is read, /dev/full, a
// closed descriptor, or a pipe whose reader has already gone.
enum class Output { pipe, full_device, closed, abandoned_pipe };

struct RunSetup {
    Output output = Output::pipe;
    // A limit on the child's memory, 0 for none: RLIMIT_AS natively; under
    // qemu, which ignores RLIMIT_AS, its own limit on the program's address
    // space (-R).
    long address_space_megabytes = 0;
};

struct ProgramRun {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when a signal ended the child
    int signal = 0;
};

// Every test that starts vantrel starts it through run_program, or, where
// it needs a child of its own making (a terminal), through program_command
// and exec_command: on a cross build these put the emulator in front
// (VANTREL_EMULATOR, see common/emulator.h).
ProgramRun run_program(const std::vector<std::string>& arguments, RunSetup setup = {});

// The words that start the built vantrel with `arguments` on this machine.
std::vector<std::string> program_command(const std::vector<std::string>& arguments);

// In a child process: becomes the program `words` name (a path, not looked
// up on PATH); if it cannot, says why on standard error and exits with 127.
[[noreturn]] void exec_command(const std::vector<std::string>& words);

// The output with every rate replaced by "#", for comparing layouts.
std::string with_rates_hidden(const std::string& out);
