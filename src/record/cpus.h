// CPU lists as the kernel writes them ("0-3,8,10-11") and the choice of the
// CPU a run is pinned to. Pure: the lists are read by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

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
};

struct CpuChoice {
    std::optional<std::uint32_t> cpu;
    std::string refusal; // why none could be chosen
};

// The requested CPU when it exists, is online and is allowed; without a
// request, the last CPU that is online and allowed, so that the runs stay
// off CPU 0, where the system does most of its own work.
CpuChoice choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts);
