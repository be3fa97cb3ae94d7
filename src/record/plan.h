// What a vantrel run will time, read from its options, and the progress
// shown while it runs: which timed run is under way and how long is left.
// Pure: it reads text handed to it and returns text, and never prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/result_lines.h"
#include "record/programs.h"

// One timed run of vantrel: one result line of its output.
struct TimedRun {
    std::string what; // "FIXsweep writing 256 Kb block", "REALflow Triad"
    std::uint64_t megabytes_moved = 0;
    double estimated_seconds = 0; // from a calibration, 0 without one
};

// "FIXsweep writing 256 Kb block", "REALflow Triad": a result line as the
// progress line and the recorder's reasons name it.
std::string line_name(const RowKey& key);

// vantrel's timed runs for its option words (its program name not
// included), in the order it runs them; none for -h or no benchmark.
std::vector<TimedRun> timed_runs(const std::vector<std::string>& vantrel_words);

// The one timed run a companion's run counts as: the whole run, named by
// its command ("vantrel-latency --base --huge"), since its result lines are
// not vantrel's.
TimedRun companion_timed_run(Program program, const std::vector<std::string>& words, double estimated_seconds = 0);

// The work of the timed runs [first, last) of a plan, for estimates of the
// time left: their estimated seconds where a calibration gave them, else
// their megabytes moved, plus one each so that runs that move nothing
// (-g 0) still count as work.
double work_of(const std::vector<TimedRun>& plan, std::size_t first, std::size_t last);

// Whether every timed run of the plan has an estimate of its seconds.
bool has_estimates(const std::vector<TimedRun>& plan);

// Whether vantrel's option words run a benchmark: false for -h and when
// none is chosen, where vantrel prints its usage or a message instead.
bool runs_a_benchmark(const std::vector<std::string>& vantrel_words);

// Reads output as it arrives: appends `text` to `pending`, takes off every
// line now complete, and returns how many of them were timed result lines
// (an AVERAGE line is not one). The unfinished line stays in `pending`.
std::size_t take_result_lines(std::string& pending, std::string_view text);

// How long the rest of the work will take, at the pace of the work done:
// the seconds it took per megabyte moved, times the megabytes left, less
// the seconds already spent on the timed run under way. Empty until a
// timed run has completed.
std::optional<double> seconds_left(double megabytes_done, double seconds_at_last_result, double megabytes_left,
                                   double seconds_now);

// "45 s", "3 min 5 s", "2 h 10 min".
std::string duration_text(double seconds);

// Where a recording stands, for its progress line.
struct ProgressPoint {
    std::uint32_t run = 1; // k of "run k of N"
    std::uint32_t runs = 1;
    std::size_t results_done = 0; // timed runs completed in this run
    std::optional<double> seconds_left; // over all runs
    std::string where; // "cpu 5 (3 of 8)" in a survey of every CPU, else empty
};

// "run 1 of 3: FIXsweep writing 256 Kb block (9 of 30), about 2 min left",
// after "cpu 5 (3 of 8), " in a survey; the time left is shown once an
// estimate exists.
std::string progress_text(const ProgressPoint& point, const std::vector<TimedRun>& plan);
