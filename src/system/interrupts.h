// How many devices' interrupts each CPU has served since boot, as
// PROC/interrupts counts them. Reads that one file; it never changes an interrupt's affinity.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "system/roots.h"

// Each CPU's device interrupts, by CPU: the sum of its column over the
// lines of one count per CPU that some CPU has none of. A line every CPU
// has counted on is one every CPU takes for itself (the timer's, "LOC" or
// "arch_timer"; the calls between CPUs, "RES", "CAL", "IPI0"): those tell
// how busy each CPU has been, since an idle CPU stops its timer, not what
// it serves. Lines of a single count ("ERR", "MIS") are no CPU's. Every CPU
// of the heading has a count, 0 or more; empty when the text has no
// "CPU0 CPU1 ..." heading.
using InterruptCounts = std::map<std::uint32_t, std::uint64_t>;
InterruptCounts interrupt_counts_of(std::string_view text);

// The counts of PROC/interrupts; empty when it cannot be read.
InterruptCounts read_interrupt_counts(const SystemRoots& roots);
