// The facts of memory a pointer chase depends on: the cache line, the base
// and huge page sizes, and how much of a mapping got huge pages. Reads files
// under the roots it is given; smaps_huge_share is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "system/roots.h"

// The coherency line size of `cpu`'s first cache, in bytes, from
// SYS/devices/system/cpu/cpuN/cache/index0/coherency_line_size.
std::optional<std::uint32_t> read_line_bytes(const SystemRoots& roots, std::uint32_t cpu);

// The base page size the kernel maps anonymous memory with.
std::uint32_t base_page_bytes();

// The size of a transparent huge page, from
// SYS/kernel/mm/transparent_hugepage/hpage_pmd_size.
std::optional<std::uint64_t> read_huge_page_bytes(const SystemRoots& roots);

// A mapping of PROC/self/smaps: its size and the part of it in transparent
// huge pages, both in kB as the kernel counts them.
struct HugeShare {
    std::uint64_t size_kb = 0;
    std::uint64_t huge_kb = 0;
};

// The mapping of a smaps text that holds `address`; nothing when no mapping
// holds it or its lines lack Size or AnonHugePages.
std::optional<HugeShare> smaps_huge_share(std::string_view smaps, std::uint64_t address);

// The same, read from PROC/self/smaps.
std::optional<HugeShare> read_huge_share(const SystemRoots& roots, const void* address);
