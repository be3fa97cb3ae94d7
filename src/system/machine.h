// What the machine says about itself for the record of a run: the CPU's
// model and caches, the memory, the kernel and the settings that change
// memory rates. A fact that cannot be read is left empty, never guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/roots.h"

// One cache of a CPU, as its sysfs directory describes it.
struct CpuCache {
    std::uint32_t level = 0;
    std::string type; // "Data", "Instruction" or "Unified"
    std::uint64_t size_kb = 0;
    std::uint32_t shared_by_cpus = 0; // 0 when the system does not say
};

// The caches of `cpu` from SYS/devices/system/cpu/cpuN/cache/index*/, in
// the order of their directories; a directory lacking its level, type or
// size is passed over.
std::vector<CpuCache> read_cpu_caches(const SystemRoots& roots, std::uint32_t cpu);

// The size of the deepest data or unified cache of `cpu`, the last level
// before main memory; nothing when the system describes none.
std::optional<std::uint64_t> read_last_level_cache_kb(const SystemRoots& roots, std::uint32_t cpu);

// The model of `cpu` in PROC/cpuinfo (see cpu_model_from_cpuinfo).
std::string read_cpu_model(const SystemRoots& roots, std::uint32_t cpu);

// MemTotal of PROC/meminfo in megabytes, rounded down.
std::optional<std::uint64_t> read_total_memory_megabytes(const SystemRoots& roots);

// The running kernel's release, from uname.
std::string kernel_release();

// The chosen setting of SYS/kernel/mm/transparent_hugepage/enabled.
std::string read_transparent_huge_pages(const SystemRoots& roots);

// The frequency governor of `cpu`.
std::string read_governor(const SystemRoots& roots, std::uint32_t cpu);

// The model of `cpu` from a /proc/cpuinfo text: its "model name" (x86 and
// some ARM kernels), else "Model name", else its implementer and part
// numbers (ARM); the first processor's when `cpu` has no block of its own.
std::string cpu_model_from_cpuinfo(const std::string& cpuinfo, std::uint32_t cpu);

// The bracketed choice of a sysfs setting: "always [madvise] never" gives
// "madvise".
std::string bracketed_choice(const std::string& text);

// A sysfs cache size in Kb: "48K" gives 48, "2M" gives 2048.
std::optional<std::uint64_t> cache_size_kb(const std::string& text);
