// The choice of the CPU a run is pinned to, from what the system says of
// its CPUs. Pure: the system's lists are read by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "system/cpus.h"

struct CpuChoice {
    std::optional<std::uint32_t> cpu;
    std::string refusal; // why none could be chosen
};

// The requested CPU when it exists, is online and is allowed; without a
// request, the last CPU that is online and allowed, so that the runs stay
// off CPU 0, where the system does most of its own work.
CpuChoice choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts);
