// How busy the machine is: its load average and the time each CPU spent
// on work, idle and stolen. Reads /proc under the roots; changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
