// The choice of the CPU a run is pinned to, from what the system says of
// its CPUs. Pure: the system's lists are read by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"
#include "system/cpus.h"

// A CPU serves a device's interrupts, as a run pinned there would measure
// them too, when it has served this share of what the busiest CPU has or
// more: a disk's or a network card's queue gives its CPU thousands a
// minute, where a stray one gives others a few.
inline constexpr double device_interrupts_share_percent = 10;

// Among `candidates`, the one a run is pinned to: the last, passing over
// the one that has served the most device interrupts (system/interrupts.h)
// and any that served device_interrupts_share_percent of that or more,
// while another is left; the last of all when the interrupts are not
// known or none served any. Nothing for no candidates.
std::optional<std::uint32_t> cpu_away_from_interrupts(const CpuSet& candidates, const InterruptCounts& interrupts);

// The requested CPU when it exists, is online and is allowed; without a
// request, the choice of cpu_away_from_interrupts among the CPUs that are
// online and allowed: the first CPU of a machine usually serves most of
// its interrupts, but a network card's may land anywhere. The failure says
// why none could be chosen.
Result<std::uint32_t> choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts);
