// The choice of the CPU a run is pinned to, from what the system says of
// its CPUs. Pure: the system's lists are read by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"
#include "system/cpus.h"

// The requested CPU when it exists, is online and is allowed; without a
// request, the last CPU that is online and allowed, so that the runs stay
// off CPU 0, where the system does most of its own work. The failure says
// why none could be chosen.
Result<std::uint32_t> choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts);
