// The program's entry: banner, options, usage text, the fixed run order of
// the benchmarks and the exit status. It never prints during a timed run.
#pragma once

// Runs the program on its command line and returns the exit status.
int run_driver(int count, const char* const words[]);
