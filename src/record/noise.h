// The machine's noise during a run: the load average before and after, the
// time other work took on the run's CPU, the time the hypervisor stole from
// it, and the other CPUs' busy and stolen time. Sampling reads the system;
// the comparison is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"
#include "system/activity.h"

// What is read before a run and after it.
struct NoiseSample {
    std::string load_average;
    std::optional<CpuTimes> cpu_times; // of the run's CPU
    std::optional<std::vector<NumberedCpuTimes>> other_cpu_times; // of every other CPU
    double seconds = 0; // a steady clock's reading
    double children_cpu_seconds = 0; // all the processor time of our children so far
};

// Reads the sample for a run on `cpu` (getrusage of our ended children
// included: vantrel's own time is the difference over the run).
NoiseSample sample_noise(const SystemRoots& roots, std::uint32_t cpu);

// A run is disturbed when other work and stolen time together reach this
// share of it, and at least least_disturbance_seconds: below that, the
// kernel's tick-by-tick accounting of a CPU cannot tell.
inline constexpr double disturbed_share = 0.01;
inline constexpr double least_disturbance_seconds = 0.1;

struct Noise {
    std::string load_average_before;
    std::string load_average_after;
    double elapsed_seconds = 0;
    std::optional<double> other_work_seconds; // the CPU's busy time less vantrel's own
    std::optional<double> steal_seconds;
    // The other CPUs' busy and stolen time: what the shared caches and
    // memory channels may have been busy with, which the run's own CPU
    // cannot show. It does not decide `disturbed`, which is the run's CPU's.
    std::optional<OtherCpusActivity> other_cpus;
    bool disturbed = false;
};

// The noise of a run between its two samples, with /proc/stat counting
// `ticks_per_second`. Pure.
Noise noise_between(const NoiseSample& before, const NoiseSample& after, double ticks_per_second);

// The noise of two spans of one saved run taken together: their times
// added, the load average before the first and after the second. Pure.
Noise noise_together(const Noise& first, const Noise& second);

// Fills the machine file's noise lines, with what they can and cannot see.
void add_noise(MachineFacts& facts, const Noise& noise);

// "other work ran on CPU 14 for 3.10 s in 61.20 s (5.1 %)", and
// the steal time when there was any: what made a run disturbed.
std::string disturbance_text(const Noise& noise, std::uint32_t cpu);
