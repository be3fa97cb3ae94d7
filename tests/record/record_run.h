// Runs the built vantrel-record (and vantrel) as child processes, in a
// fresh directory of the test's own. Test support only; it times nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/cpus.h"

struct ChildRun {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when a signal ended the child
    int signal = 0;
};

struct ChildSetup {
    std::optional<std::string> path_variable; // PATH for the child, else ours
    std::optional<CpuSet> affinity; // the CPUs the child may use, else ours
};

// The words that start a program built here: on a cross build the
// emulator's words (VANTREL_EMULATOR, set by CTest) come first.
std::vector<std::string> built_program(const std::string& program);

ChildRun run_child(const std::vector<std::string>& command, const ChildSetup& setup = {});

// The words that start vantrel-record with `arguments`. On a cross build a
// --vantrel comes first that runs the built vantrel through the emulator,
// unless `arguments` name a vantrel; `through_script` tells which.
std::vector<std::string> recorder_command(const std::vector<std::string>& arguments);
inline constexpr bool through_script = sizeof(RECORD_VANTREL) > 1;

ChildRun run_recorder(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

// A new empty directory, removed with everything in it at the test's end.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path;
};

std::string read_file(const std::string& path);
std::vector<std::string> file_names(const std::string& directory); // sorted

// Waits, for minutes if need be, until the run under way in `directory`
// has written a complete result line into its temporary output; false if it
// never does.
bool wait_for_result_line(const std::string& directory);

// The output with every rate replaced by "#", for comparing layouts.
std::string rates_hidden(const std::string& output);
