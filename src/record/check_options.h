// The command line of vantrel-record's node check (--check BASELINE, or
// --check-figures FILE for a survey) read into its options. Pure: a refusal is returned, never printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

struct CheckOptions {
    std::string baseline_path; // --check: the baseline to compare with
    std::string figures_path; // --check-figures: where to save the figures instead
    std::optional<std::string> entry; // the baseline entry; empty: the one of this hardware
    bool json = false; // the verdict as JSON on standard output
    std::string prometheus_path; // a textfile-collector file to write; empty: none
    std::optional<std::uint32_t> cpu; // the one-core runs' CPU; empty: as vantrel-record chooses
    std::string bandwidth_path; // empty: beside vantrel-record, else on PATH
    std::string latency_path;
    // Where the CPUs' times are read (DIR/stat) to see the other work beside
    // each run; empty: /proc.
    std::string proc_dir;
    bool force = false; // --check-figures may replace its file
    bool help = false;
};

struct CheckOptionReading {
    CheckOptions options;
    Outcome failure; // none when the command line is usable
};

// Whether the command line asks for the check: any word is --check or
// --check-figures (with "=VALUE" or not) before a "--".
bool is_check_command(const std::vector<std::string>& words);

// Reads words[1] onwards, "--name VALUE" or "--name=VALUE" for the options
// with a value. Exactly one of --check and --check-figures; every other
// word is refused, and so are the options of the other mode.
CheckOptionReading read_check_options(const std::vector<std::string>& words);

inline constexpr const char* check_usage = R"(Usage: vantrel-record --check BASELINE [OPTION]...
       vantrel-record --check-figures FILE [OPTION]...
Checks this node's memory against the baseline entry of its hardware, in
under 30 seconds: one core's L1d, L2, L3 and memory read bandwidth and the
memory latency, pinned to one CPU, then every core reading and writing
memory at once (vantrel-bandwidth and vantrel-latency, beside
vantrel-record or on PATH). A figure worse than the entry's threshold is
measured again, the shortest run first, and the node is slow once the
better of a figure's two measurements is worse too: each figure slow is
named on standard error with the measured figure, the median and the
threshold. A figure slow only in runs beside more than half a CPU's worth of
other processes' work (every CPU's busy and stolen time less the check's
own) is not judged: slow, it is named with that work, and if no figure
judged is slow the check could not check. --check-figures measures the same
and saves the figures in FILE for `vantrel-report --fleet --baseline`,
with a warning for each run beside such work.

  --entry NAME       compare with the baseline entry NAME (default: the one
                     whose hardware is this machine's)
  --json             the verdict as one JSON object on standard output
  --prometheus FILE  write the figures and the verdict as gauges for
                     Prometheus's textfile collector into FILE, in one step
  --cpu N            the CPU of the one-core figures (default: the last
                     online CPU allowed, away from the interrupts)
  --bandwidth PATH   the vantrel-bandwidth to run
  --latency PATH     the vantrel-latency to run
  --proc-dir DIR     read the CPUs' times from DIR/stat (default /proc/stat)
  --force            with --check-figures, replace FILE
  -h, --help         this text

Exit status: 0 healthy, 1 some figure worse than its threshold, 2 could
not check (no entry for this machine, a measurement that failed, bad
input, slow figures measured only beside other work). With --check-figures:
0 saved, 2 not.
)";
