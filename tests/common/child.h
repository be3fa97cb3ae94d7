// Starting a program as a child process for a test, and collecting what it
// wrote and how it ended. Test support only; it never times anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The emulator that runs the built programs, from the environment variable
// VANTREL_EMULATOR that CTest sets for every test: its words separated by
// spaces (e.g. "qemu-aarch64 -L /usr/aarch64-linux-gnu"), empty or unset on
// a native build.
std::vector<std::string> emulator_words();

// The words that start the built `program` with `arguments` on this machine:
// on a cross build the emulator's words come first. Every test starts a
// built program with these words; a program of this machine (a shell
// script, a tool) is started with its own words alone.
std::vector<std::string> command_for(const std::string& program, const std::vector<std::string>& arguments = {});

// What the child's standard input is.
enum class Input { null_device, closed, text, file };

// Where the child's standard output or error goes: a pipe that is read, a
// file (read back into the result if it is a regular file), a closed
// descriptor, a pipe whose reader has already gone, or a pseudo-terminal
// that is the child's controlling terminal and all of its standard streams.
enum class Sink { pipe, file, closed, abandoned_pipe, terminal };

struct RunSetup {
    Input input = Input::null_device;
    std::string input_text; // Input::text: written to a pipe, then closed
    std::string input_path; // Input::file
    Sink output = Sink::pipe; // Sink::terminal takes standard error too
    std::string output_path; // Sink::file
    Sink error = Sink::pipe;
    std::string error_path; // Sink::file
    // Variables set (a value) or unset (none) for the child, over ours.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // The CPUs the child may use, else ours.
    std::optional<std::set<std::uint32_t>> affinity;
    // A limit on the child's memory, 0 for none: RLIMIT_AS natively; for a
    // built program under qemu, which ignores RLIMIT_AS, its own limit on
    // the program's address space (-R). Any other emulator cannot be
    // limited: the run is refused. (A test that itself runs inside qemu
    // cannot give RLIMIT_AS to a program of this machine either.)
    long address_space_megabytes = 0;
    // RLIMIT_FSIZE, 0 for none: a write past it fails as on a full disk.
    long file_size_bytes = 0;
    std::optional<mode_t> file_mode_mask; // the child's umask, else ours
    // A control group (its directory under /sys/fs/cgroup) the child joins
    // before the program starts.
    std::string control_group;
    // The signals that stop a program (SIGINT, SIGTERM, SIGHUP) and SIGPIPE
    // start at their defaults, as a shell starts a command in the
    // foreground, whatever this test inherited; these start ignored.
    std::vector<int> ignored_signals;
    // A program still running then is killed, and the test fails.
    std::chrono::seconds timeout = std::chrono::minutes(10);
};

struct ProgramRun {
    std::string out; // of a terminal: everything written to it
    std::string err;
    int exit_status = -1; // -1 when a signal ended the child; 127 when it could not start
    int signal = 0;
    double cpu_seconds = 0; // user and system time, its waited-for children's included
    bool timed_out = false;
};

// A started child; the parent's ends of its pipes or terminal, -1 where
// there is none.
struct Child {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    RunSetup setup;
    std::chrono::steady_clock::time_point deadline;
    std::string out; // read so far
    std::string err;
    std::string not_started; // why the child was never started, if it was not
};

// Starts `command` (its first word a path, or a name looked up on PATH).
Child start_child(const std::vector<std::string>& command, const RunSetup& setup = {});

// Reads the child's standard output (a pipe or its terminal) into
// child.out until `wanted` has arrived, the output ends, or `limit` has
// passed; true if `wanted` is there. With nothing wanted it reads for the
// whole of `limit`.
bool read_output(Child& child, std::chrono::milliseconds limit, const std::string& wanted = {});

// Whether the child has ended, leaving it to be waited for.
bool has_ended(const Child& child);

// Reads all the child's output, waits for its end (killing it at its
// deadline) and gives what it wrote and how it ended.
ProgramRun finish_child(Child& child);

ProgramRun run_child(const std::vector<std::string>& command, const RunSetup& setup = {});

// The processor time (user and system) a live process has used so far,
// from /proc; negative once it is gone.
double cpu_seconds_of(pid_t pid);

// The live processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);
