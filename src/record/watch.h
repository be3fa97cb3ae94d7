// Watching a running vantrel: its output into the pending file, its
// messages on to standard error, the progress line kept up to date, and a
// signal to stop passed on to it. It never changes a byte of the output.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "record/child.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "support/result.h"

// How far the recording has come, for the progress line and its estimate.
struct Progress {
    bool shown = false; // standard error is a terminal
    std::vector<TimedRun> plan; // the timed runs of one vantrel run
    std::size_t cpus = 1; // CPUs that each run all point.runs runs
    // The work of the whole recording where its runs differ in plan (the
    // two sides of an alternated one); else plan's, point.runs times a CPU.
    std::optional<double> total_work;
    ProgressPoint point;
    std::string pending; // output not yet ended by a line end
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double work_done = 0; // over all runs, as work_of counts it
    double seconds_at_last_result = 0;
};

// Redraws the progress line, when it is shown, with a fresh estimate.
void draw(Progress& progress);

// How a run of vantrel ended.
struct Ending {
    int exit_status = -1; // -1 when a signal ended it
    int killed_by = 0; // the signal that did
    int interruption = 0; // a signal that asked the recording to stop
    Outcome failure; // a failure of ours while it ran
    std::string head; // the start of its output, for its banner
};

// Counts a companion's run, which is one timed run of the plan however many
// result lines it writes, as done once it has ended well.
void count_whole_run(Progress& progress);

// Waits until vantrel has ended and everything it wrote has been read. A
// signal asking us to stop (from recording_signals_fd) is passed on to
// vantrel, which ends as it would have on its own.
Ending watch(const VantrelStart& start, int signal_fd, PendingFile& output, Progress& progress);
