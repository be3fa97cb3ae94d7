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
    long address_space_megabytes = 0; // a limit on the child's memory, 0 for none
};

struct ProgramRun {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when a signal ended the child
    int signal = 0;
};

ProgramRun run_program(const std::vector<std::string>& arguments, RunSetup setup = {});

// The output with every rate replaced by "#", for comparing layouts.
std::string with_rates_hidden(const std::string& out);
