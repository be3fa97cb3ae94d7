// vantrel-record's program: options, the choice of vantrel and of the CPU,
// then each run saved with its machine file. Refuses what it cannot do
// before anything runs, and never leaves a partial run under a saved name.
#pragma once

int run_record(int count, const char* const words[]);
