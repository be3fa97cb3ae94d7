// How busy the machine is: its load average, the time each CPU spent on work,
// idle and stolen, the other CPUs' over a run, and other processes' work. Reads /proc; changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "system/roots.h"

// The three load averages of PROC/loadavg as it writes them ("0.52 0.40
// 0.35"); empty when it cannot be read.
std::string read_load_average(const SystemRoots& roots);

// The load averages at the start of a loadavg text; empty when the text
// does not start with three numbers.
std::string load_average_from_text(std::string_view text);

// The times of one CPU from its "cpuN" line of /proc/stat, in the kernel's
// clock ticks (USER_HZ). Guest time is already counted in user time.
struct CpuTimes {
    std::uint64_t busy_ticks = 0; // user, nice, system, irq and softirq
    std::uint64_t idle_ticks = 0; // idle and iowait
    std::optional<std::uint64_t> steal_ticks; // where the kernel reports it
};

// The times of `cpu` in a /proc/stat text; nothing when it has no line for
// that CPU or the line is not one of numbers.
std::optional<CpuTimes> cpu_times_from_stat(std::string_view stat, std::uint32_t cpu);

// The times of `cpu` from PROC/stat.
std::optional<CpuTimes> read_cpu_times(const SystemRoots& roots, std::uint32_t cpu);

// The kernel's clock ticks per second, in which /proc/stat counts.
double clock_ticks_per_second();

// One CPU's times, named by its number.
struct NumberedCpuTimes {
    std::uint32_t cpu = 0;
    CpuTimes times;
};

// The times of every CPU but `own_cpu` from the "cpuN" lines of a /proc/stat
// text, in the order written (the summary line "cpu" is not read: it counts
// the run's own CPU too). Nothing when the text holds no readable CPU line at
// all; an empty list on a machine whose only CPU is `own_cpu`. A line that
// cannot be read is left out, as is a CPU that is offline.
std::optional<std::vector<NumberedCpuTimes>> other_cpu_times_from_stat(std::string_view stat, std::uint32_t own_cpu);

// The times of every CPU but `own_cpu` from PROC/stat.
std::optional<std::vector<NumberedCpuTimes>> read_other_cpu_times(const SystemRoots& roots, std::uint32_t own_cpu);

// What the other CPUs did between two samples: "other cpus busy: 312.4 s of
// 4410.0 s (7.1 %)" is busy_seconds of accounted_seconds. Only CPUs read in
// both samples count, so a CPU taken offline or brought online during the
// run neither adds a CPU's whole life nor goes negative.
struct OtherCpusActivity {
    std::uint32_t cpu_count = 0; // the CPUs read before and after
    double busy_seconds = 0; // their user, nice, system, irq and softirq time
    double accounted_seconds = 0; // their busy, idle and stolen time: about cpu_count x the run
    std::optional<double> steal_seconds; // when every one of them reports steal
};

// The other CPUs' activity between `before` and `after`, with /proc/stat
// counting `ticks_per_second`; a count that went backwards (iowait may, on
// some kernels) counts as none. Nothing when a sample is missing or the
// tick rate is not positive. Pure.
std::optional<OtherCpusActivity> other_cpus_between(const std::optional<std::vector<NumberedCpuTimes>>& before,
                                                    const std::optional<std::vector<NumberedCpuTimes>>& after,
                                                    double ticks_per_second);

// The share of the other CPUs' time they were busy, from 0 to 1; 0 when no
// time was accounted.
double busy_share(const OtherCpusActivity& activity);

// The times of every CPU from the "cpuN" lines of a /proc/stat text, in the
// order written; nothing when it holds no readable CPU line. A line that
// cannot be read is left out.
std::optional<std::vector<NumberedCpuTimes>> every_cpu_times_from_stat(std::string_view stat);

// The times of every CPU from PROC/stat.
std::optional<std::vector<NumberedCpuTimes>> read_every_cpu_times(const SystemRoots& roots);

// What other processes kept busy over a span, in CPUs' worth: 13.2 is as
// much busy time as 13.2 CPUs busy for the whole span.
struct OtherWork {
    double busy_cpus = 0; // every CPU's busy time less the span's own processes' time
    double steal_cpus = 0; // every CPU's stolen time; 0 on a kernel that reports none
};

// The other work between two samples of every CPU's times, the span's own
// processes having used `own_cpu_seconds` of processor time in
// `elapsed_seconds`. Own time beyond the busy time counted (the kernel counts
// in ticks) leaves no other work rather than less than none. A failure says
// why it cannot be seen: a sample missing, a CPU in one sample only, a count
// that went backwards, no time elapsed. Pure.
Result<OtherWork> other_work_between(const std::optional<std::vector<NumberedCpuTimes>>& before,
                                     const std::optional<std::vector<NumberedCpuTimes>>& after, double own_cpu_seconds,
                                     double elapsed_seconds, double ticks_per_second);

// What these counts can and cannot show of the noise a memory benchmark
// meets, for a machine file to say beside its noise lines: the kernel counts
// time, not traffic.
inline constexpr std::string_view noise_seen
    = "the run's cpu's other work and stolen time, the other cpus' busy and stolen time, the load average";
inline constexpr std::string_view noise_unseen
    = "the host's other tenants beyond the time they steal, and the other cpus' cache and memory traffic"
      " beyond their busy time";
