// The CPUs of the machine: lists as the kernel writes them ("0-3,8,10-11"),
// which CPUs exist, are online and this process may use, and their interrupts.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "system/interrupts.h"
#include "system/roots.h"

using CpuSet = std::set<std::uint32_t>;

// "0-3,8" gives {0, 1, 2, 3, 8}; empty when the text is not such a list.
std::optional<CpuSet> read_cpu_list(const std::string& text);

// The set written back in the same form, ranges joined: "0-3,8".
std::string cpu_list_text(const CpuSet& cpus);

// What the system says about its CPUs; a list it did not give is empty.
struct CpuFacts {
    std::optional<CpuSet> possible; // every CPU the machine can have
    std::optional<CpuSet> online;
    CpuSet allowed; // the CPUs this process may run on
    InterruptCounts interrupts; // each CPU's since boot; empty when not told
};

// The lists of SYS/devices/system/cpu, sched_getaffinity's set and the
// interrupts of PROC/interrupts.
CpuFacts read_cpu_facts(const SystemRoots& roots);
