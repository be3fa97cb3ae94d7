// Starting vantrel as a child process pinned to one CPU, and the signals
// that may end a recording. Its output goes into a file or, when progress
// is shown, into a pseudo-terminal that passes every byte on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "record/cpus.h"
#include "support/result.h"

struct VantrelStart {
    pid_t pid = -1;
    int terminal_fd = -1; // the pseudo-terminal vantrel writes its output to
    int error_fd = -1; // the pipe vantrel writes its standard error to
    Outcome failure; // why vantrel could not be started, when it was not
};

// Starts `program` with `arguments` (its name not included) on `cpu`. When
// `watched` is false its standard output is `output_fd` and its standard
// error ours; when true both come back to us through terminal_fd and
// error_fd. Call with the recording's signals blocked: the child unblocks
// them before vantrel starts.
VantrelStart start_vantrel(const std::string& program, const std::vector<std::string>& arguments, std::uint32_t cpu,
                           int output_fd, bool watched);

// The same on every CPU of `cpus`, for a program that pins its own threads
// to them (vantrel-bandwidth --cores).
VantrelStart start_on_cpus(const std::string& program, const std::vector<std::string>& arguments, const CpuSet& cpus,
                           int output_fd, bool watched);

// Moves this process off `cpu` onto the rest of `allowed`, when there is a
// rest, so that its own wake-ups (output, progress) never take time from the
// run pinned there.
void keep_off_cpu(std::uint32_t cpu, const CpuSet& allowed);

// Blocks the signals that end or concern a recording (interrupt, quit,
// terminate and hang-up, unless ignored, and the child's end) and returns a
// descriptor that reads them, or -1.
int recording_signals_fd();

// Takes one signal from that descriptor; 0 when none was there.
int take_signal(int signal_fd);

// Ends this process by `signal`, as if it had never been blocked, so that
// the shell sees the interruption; exit status 128 + signal otherwise.
[[noreturn]] void end_by_signal(int signal);

// The name of the path to run for `program_name` the way the shell finds a
// command: a name with a slash as it is, else the first executable match on
// PATH; empty when there is none.
std::string find_on_path(const std::string& program_name);

// The directory of this process's own executable, or empty.
std::string own_directory();
