// The choice of the CPU a run is pinned to, from what the system says of
// its CPUs. Pure: the system's lists are read by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"
#include "system/cpus.h"

// A CPU serves clearly more interrupts than the others when it has taken
// this much more than the median of the CPUs it is chosen among: the timer
// alone gives every CPU about the same, so what lies beyond is a device's
// interrupts, or the system's own work, landing there.
inline constexpr double busy_interrupts_percent = 10;

// Among `candidates`, the one a run is pinned to: the last, passing over
// the one that has taken the most interrupts and any that took clearly
// more than the others (busy_interrupts_percent), while another is left;
// the last of all when the interrupts are not known. Nothing for no candidates.
std::optional<std::uint32_t> cpu_away_from_interrupts(const CpuSet& candidates, const InterruptCounts& interrupts);

// The requested CPU when it exists, is online and is allowed; without a
// request, the choice of cpu_away_from_interrupts among the CPUs that are
// online and allowed: the first CPU of a machine usually serves most of
// its interrupts, but a network card's may land anywhere. The failure says
// why none could be chosen.
Result<std::uint32_t> choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts);
