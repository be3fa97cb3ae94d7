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

    bool operator==(const FigureCheck&) const = default;
};

struct CheckOutcome {
    std::string host; // the node checked, as its machine file names it
    std::string entry; // the baseline entry compared with; empty when none was
    std::vector<FigureCheck> figures; // in the order of check_figures
    Verdict verdict = Verdict::not_checked;
    std::string reason; // why it could not check, when it could not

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

// A check that could not be made, and why; the figures measured before it
// failed are kept, without baseline.
CheckOutcome check_not_made(const std::string& host, std::string reason, const std::map<CheckFigure, double>& measured);

// A figure's value as messages show it: four significant digits or the
// whole number, and its unit ("10.25 GB/s", "92.13 ns", "1201 GB/s").
std::string figure_value_text(CheckFigure figure, double value);

// "memory read 41% below its baseline", "memory latency 18% above its
// baseline": the words the health check gives a drained node as its reason.
std::string slow_figure_text(const FigureCheck& check);

// The lines for standard error, without the program's name: one for each
// slow figure, "slow: memory read 41% below its baseline: 5.90 GB/s
// measured, median 10.00 GB/s, threshold 8.500 GB/s"; for a check not made its reason;
// for a healthy one a line saying so with the entry.
std::vector<std::string> check_messages(const CheckOutcome& outcome);

// The --json object, one line. Its members, in this order:
//   "format": "vantrel check", "version": check_json_version,
//   "program": "vantrel-record" (the envelope of format/json_document.h),
//   "host": the node's name, or null when not known,
//   "verdict": "healthy", "slow" or "not checked", "exit_status": 0, 1 or 2,
//   "reason": why it could not check, or null,
//   "baseline_entry": the entry's name, or null,
//   "figures": one object per figure, in check order, each with
//     "name" ("memory read"), "unit" ("GB/s" or "ns"),
//     "worse_when": "lower" or "higher",
//     "measured", "median", "threshold" (numbers in the unit, or null),
//     "hosts" (how many hosts the median is of, or null),
//     "percent_worse" (as percent_worse, or null), "slow" (true or false).
// A new member may come in a later version of the same number; a member
// removed or changed in meaning raises the version.
inline constexpr std::uint32_t check_json_version = 1;
std::string check_json(const CheckOutcome& outcome);

// The text for Prometheus's textfile collector: one gauge per figure
// measured, "vantrel_check_memory_read_bytes_per_second" and
// "vantrel_check_memory_latency_seconds" in base units, each with a
// "value" label of "measured", "median" and "threshold"; and
// "vantrel_check_verdict" with the exit status. HELP and TYPE lines before
// each.
std::string check_prometheus_text(const CheckOutcome& outcome);
