// The end of a companion's standard output: what stdio still buffers is
// written out and the stream closed. It reports nothing itself.
#pragma once

#include "support/result.h"

// Writes out and closes standard output. The failure, "cannot write the
// output: REASON" with `exit_status`, when a write failed now or earlier
// (a reader that closed a pipe early has ended the program by SIGPIPE).
Outcome finish_standard_output(int exit_status);
