// vantrel's standard output: text held in a fixed buffer and written with
// write(2), so that a signal handler can still write what is pending. Never
// called between the two clock readings of a timed run.
#pragma once

// Decides, once, how standard output is written: on a terminal each print
// call's text is written when the call returns, so a sweep's label shows
// while its timed run goes on; into a file or a pipe the text is held until
// the buffer fills or the output is finished.
void start_output();

// On SIGINT, SIGTERM and SIGHUP: write what is pending (every line printed
// so far and the label of the run under way), then end by that same signal.
// A signal that was ignored when the program started stays ignored.
void end_output_on_signals();

// printf-style text to standard output.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes what is pending. Returns 0, or the errno of the first write that
// failed since the program started.
int finish_output();
