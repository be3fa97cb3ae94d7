// vantrel-bandwidth --cores: the same loops on many pinned threads at once,
// from the choice of CPUs to the last line. Everything is checked before
// the first thread starts; nothing is printed while threads are timed.
#pragma once

#include "bandwidth/loops.h"
#include "bandwidth/options.h"
#include "format/bandwidth_lines.h"

// The run on many cores the options ask for (their `cores` is not empty),
// with the loops of `width`; `header` is the single-core program's header,
// its clock and core-clock facts still to fill. Gives the exit status.
int run_cores(const BandwidthOptions& options, const WidthLoops& width, BandwidthHeader header);
