// What the running system says about itself: CPU lists, caches, memory,
// kernel and settings, read from /proc, /sys and uname. Reads only; a fact
// that cannot be read is left empty, never guessed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/cpus.h"
#include "record/machine.h"

// Where the system's files are; tests point these at a fixture tree.
struct SystemRoots {
    std::string cpu_dir = "/sys/devices/system/cpu";
    std::string proc_dir = "/proc";
    std::string huge_pages_file = "/sys/kernel/mm/transparent_hugepage/enabled";
};

// The whole of a small file, or empty when it cannot be read.
std::string file_text(const std::string& path);

// The CPUs that exist, are online and this process may use.
CpuFacts read_cpu_facts(const SystemRoots& roots);

// The caches of `cpu` from CPU_DIR/cpuN/cache/index*/; a directory lacking
// its level, type or size is passed over.
std::vector<Cache> read_caches(const SystemRoots& roots, std::uint32_t cpu);

// Every fact of the machine file that the system gives, for a run on `cpu`.
MachineFacts read_system_facts(const SystemRoots& roots, std::uint32_t cpu);
