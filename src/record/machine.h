// The pure readers of the system's own texts behind the machine file (its
// form is format/machine_file.h). Nothing here opens a file: callers hand in
// what they read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"

// The type of a cache as its sysfs directory names it: "Data",
// "Instruction" or "Unified"; nothing for another word.
std::optional<CacheType> cache_type_from_sysfs(const std::string& text);

// The model of `cpu` from /proc/cpuinfo: its "model name" (x86 and some ARM
// kernels), else "Model name", else its implementer and part numbers (ARM);
// the first processor's when `cpu` has no block of its own.
std::string cpu_model_from_cpuinfo(const std::string& cpuinfo, std::uint32_t cpu);

// MemTotal of /proc/meminfo in megabytes, rounded down.
std::optional<std::uint64_t> memory_mb_from_meminfo(const std::string& meminfo);

// The bracketed choice of a sysfs setting: "always [madvise] never" gives
// "madvise".
std::string bracketed_choice(const std::string& text);

// A sysfs cache size in Kb: "48K" gives 48, "4M" gives 4096.
std::optional<std::uint64_t> cache_size_kb(const std::string& text);

// A time as UTC in ISO 8601: 2026-12-22T07:35:47Z.
std::string utc_date_text(std::int64_t seconds_since_epoch);
