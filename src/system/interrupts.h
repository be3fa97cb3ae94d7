// How many interrupts each CPU has taken since boot, as PROC/interrupts counts
// them. Reads that one file; it never changes an interrupt's affinity.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "system/roots.h"

// Each CPU's interrupts, by CPU: the sum of its column over every line that
// gives one count per CPU (the devices' lines and the kernel's own, such as
// the timer's "LOC"); lines of a single count ("ERR", "MIS") are no CPU's.
// Empty when the text has no "CPU0 CPU1 ..." heading.
using InterruptCounts = std::map<std::uint32_t, std::uint64_t>;
InterruptCounts interrupt_counts_of(std::string_view text);

// The counts of PROC/interrupts; empty when it cannot be read.
InterruptCounts read_interrupt_counts(const SystemRoots& roots);
