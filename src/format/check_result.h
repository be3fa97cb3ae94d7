// The node check's verdict, each measured figure against its baseline, and
// the verdict's three outputs: messages, a JSON object, a Prometheus file. Pure: no I/O.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/baseline_file.h"

// The check ends healthy (every figure within its threshold), slow (some
// figure worse than its threshold), or unable to check (no baseline entry
// for this machine, a measurement that failed, bad input).
enum class Verdict { healthy, slow, not_checked };
inline constexpr int healthy_exit_status = 0;
inline constexpr int slow_exit_status = 1;
inline constexpr int not_checked_exit_status = 2;

int verdict_exit_status(Verdict verdict);
std::string_view verdict_name(Verdict verdict); // "healthy", "slow", "not checked"

// One figure as the check saw it: what it measured, what the baseline
// says, and whether it is worse than the threshold.
struct FigureCheck {
    CheckFigure figure = CheckFigure::l1d_read;
    std::optional<double> measured; // in the figure's unit; nothing when not measured
    std::optional<FigureBaseline> baseline; // nothing when the entry lacks the figure
    bool slow = false;
    // False for a slow figure that every run measuring it saw beside other
    // work: slow, but no sign of the node's memory.
    bool judged = true;

    bool operator==(const FigureCheck&) const = default;
};

// A run of the check's plan and the other work it saw beside it: the busy
// time of every CPU less the check's own, and the time stolen from them.
struct RunSeen {
    std::string name; // "one-core bandwidth", "latency", "all-core bandwidth"
    std::uint32_t measurement = 1; // 2 for the run measured again
    std::vector<CheckFigure> figures; // what it measured
    double seconds = 0; // how long it took
    std::optional<double> other_work_cpus; // in CPUs' worth; nothing when not seen
    std::optional<double> steal_cpus;
    std::string unseen; // why the other work was not seen, when it was not

    bool operator==(const RunSeen&) const = default;
};

// A run is busy when other work and stolen time beside it came to more than
// this many CPUs' worth. An idle node shows a few hundredths (its daemons and
// the kernel's threads); one busy process shows a whole CPU, and that is
// enough to halve a one-core figure when it shares the core's cache or
// memory, and in the all-core run, where every CPU is the check's own, it
// takes a thread's CPU from under it. Half a CPU lies well above the idle
// node and the kernel's tick-by-tick counting of a few seconds, and below
// any one process kept busy.
inline constexpr double busy_other_work_cpus = 0.5;

// Other work and stolen time beside `run`, in CPUs; 0 where not seen.
double other_work_and_steal_cpus(const RunSeen& run);

// Whether other work and stolen time beside `run` exceeded
// busy_other_work_cpus; a run whose other work was not seen is not busy, so
// that its figures are judged as if it had run alone.
bool run_is_busy(const RunSeen& run);

struct CheckOutcome {
    std::string host; // the node checked, as its machine file names it
    std::optional<std::uint32_t> cpu; // the one-core runs' CPU, once chosen
    std::string entry; // the baseline entry compared with; empty when none was
    std::vector<FigureCheck> figures; // in the order of check_figures
    Verdict verdict = Verdict::not_checked;
    // Why it could not check, when it could not; the slow figures' texts
    // when slow; empty when healthy.
    std::string reason;
    std::vector<RunSeen> runs; // in the order they ran; empty when none was watched

    bool operator==(const CheckOutcome&) const = default;
};

// Whether `measured` lies beyond the threshold on the slow side: below it
// for a bandwidth, above it for a latency. A figure at its threshold is not slow.
bool figure_is_slow(CheckFigure figure, double measured, const FigureBaseline& baseline);

// How much worse than the median `measured` is, in percent of the median:
// 41 for a bandwidth 41 % below it or a latency 41 % above it, negative
// when it is better.
double percent_worse(CheckFigure figure, double measured, double median);

// Every figure the check measured or the entry has, each against the
// entry. Slow when a figure is slow; not checked when a figure the entry
// has was not measured or when no figure is in both.
CheckOutcome check_against(const std::string& host, const BaselineEntry& entry,
                           const std::map<CheckFigure, double>& measured);

// The outcome of check_against judged by the runs that measured its
// figures: a slow figure is judged when some run of it was not busy.
// Slow when a judged figure is slow; not checked, with each slow figure and
// the other work beside it as reason, when every slow figure is unjudged.
CheckOutcome judged_by_runs(CheckOutcome outcome, std::vector<RunSeen> runs);

// What decided the verdict, in a word a monitoring system can match:
// "within thresholds", "slow", "beside other work" (every slow figure was
// measured beside other work) or "could not check".
std::string_view verdict_cause(const CheckOutcome& outcome);

// A check that could not be made, and why; the figures measured before it
// failed are kept, without baseline.
CheckOutcome check_not_made(const std::string& host, std::string reason, const std::map<CheckFigure, double>& measured);

// A figure's value as messages show it: four significant digits or the
// whole number, and its unit ("10.25 GB/s", "92.13 ns", "1201 GB/s").
std::string figure_value_text(CheckFigure figure, double value);

// "memory read 41% below its baseline", "memory latency 18% above its
// baseline": the words the health check gives a drained node as its reason.
std::string slow_figure_text(const FigureCheck& check);

// "all-core memory read 48% below its baseline while other work kept 13.8
// CPUs busy": a slow figure and the least other work of the runs that
// measured it, with the stolen time when there was some.
std::string beside_other_work_text(const CheckOutcome& outcome, const FigureCheck& check);

// The lines for standard error, without the program's name: for each run
// whose other work could not be seen, why; one for each slow figure, "slow:
// memory read 41% below its baseline: 5.90 GB/s measured, median 10.00
// GB/s, threshold 8.500 GB/s", or for one not judged "slow but not judged:
// " and its beside_other_work_text before the figures; for a check not made its
// reason; for a healthy one a line saying so with the entry.
std::vector<std::string> check_messages(const CheckOutcome& outcome);

// The --json object, one line. Its members, in this order:
//   "format": "vantrel check", "version": check_json_version,
//   "program": "vantrel-record" (the envelope of format/json_document.h),
//   "host": the node's name, or null when not known,
//   "cpu": the CPU of the one-core runs, or null when none was chosen,
//   "verdict": "healthy", "slow" or "not checked", "exit_status": 0, 1 or 2,
//   "cause": as verdict_cause,
//   "reason": why it could not check, the slow figures' texts when slow,
//     or null when healthy,
//   "baseline_entry": the entry's name, or null,
//   "busy_other_work_cpus": busy_other_work_cpus,
//   "figures": one object per figure, in check order, each with
//     "name" ("memory read"), "unit" ("GB/s" or "ns"),
//     "worse_when": "lower" or "higher",
//     "measured", "median", "threshold" (numbers in the unit, or null),
//     "hosts" (how many hosts the median is of, or null),
//     "percent_worse" (as percent_worse, or null), "slow" (true or false),
//     "judged" (false for a slow figure measured only beside other work),
//   "runs": one object per run of the plan, in the order they ran, each with
//     "name" ("one-core bandwidth"), "measurement" (1, or 2 when measured
//     again), "figures" (the names of those it measured), "seconds",
//     "other_work_cpus", "steal_cpus" (or null when not seen), "busy"
//     (true or false) and "unseen" (why not seen, or null).
// A new member may come in a later version of the same number; a member
// removed or changed in meaning raises the version.
inline constexpr std::uint32_t check_json_version = 2;
std::string check_json(const CheckOutcome& outcome);

// The text for Prometheus's textfile collector: one gauge per figure
// measured, "vantrel_check_memory_read_bytes_per_second" and
// "vantrel_check_memory_latency_seconds" in base units, each with a
// "value" label of "measured", "median" and "threshold"; and
// "vantrel_check_verdict" with the exit status;
// "vantrel_check_verdict_cause" of 1 with the verdict_cause as its "cause"
// label; "vantrel_check_other_work_cpus" and "vantrel_check_steal_cpus" for
// each run whose other work was seen, labelled with its "run" name and
// "measurement". HELP and TYPE lines before each.
std::string check_prometheus_text(const CheckOutcome& outcome);
