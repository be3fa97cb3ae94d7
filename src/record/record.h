// vantrel-record's program: options, the choice of vantrel and of the CPU,
// then each run saved with its machine file. Refuses what it cannot do
// before anything runs, never leaves a partial run under a saved name, and
// leaves the end of the process to its entry point.
#pragma once

#include "record/recording.h"
#include "system/roots.h"

// Records as the command line `words` asks, reading the system's facts
// under `roots`; how the program ends.
RecordExit run_record(int count, const char* const words[], const SystemRoots& roots);
