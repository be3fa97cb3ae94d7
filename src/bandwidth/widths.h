// Which widths of loops this program holds and which of them the CPU can
// run, widest first, and the choice between them. Asks the CPU; no output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bandwidth/loops.h"
#include "support/failure.h"

// Every width built into the program for this instruction set, widest
// first, scalar last.
std::vector<WidthLoops> built_widths();

// Those of them this CPU can run (__builtin_cpu_supports on x86-64, the
// kernel's hardware capabilities elsewhere), widest first; scalar always.
std::vector<WidthLoops> usable_widths();

// What a program of this instruction set says about a width it lacks
// (riscv64: no vector loops are built), or empty.
std::string missing_width_note();

// The width --width names among `usable` (widest first), or the widest
// when `name` is empty. A name this build or this CPU lacks is refused
// (exit status 2), naming the widths there are.
Result<WidthLoops> choose_width(const std::vector<WidthLoops>& usable, const std::vector<WidthLoops>& built,
                                const std::string& name);

// The loop of `width` that performs `operation` (one of
// bandwidth_operations); null for a non-temporal one the width lacks.
BandwidthLoop loop_of(const WidthLoops& width, std::string_view operation);
