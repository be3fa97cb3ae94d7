// Reads one saved vantrel output into a run. Strict: the first line that is
// not vantrel's, or is cut short, ends the reading with its line number.
#pragma once

#include <istream>
#include <string>

#include "report/read/measurement.h"
#include "support/result.h"

// Longer than any line vantrel writes, with room to spare.
constexpr std::size_t longest_line_bytes = 4096;

// A run vantrel was interrupted in keeps its complete lines: a sweep's last
// line is then its label alone, and a kernel's set of lines is cut short.
// A failure says "NAME:LINE: message", or "NAME: message" for a fault of the
// whole input.
Result<SavedRun> parse_run(std::istream& input, const std::string& name);

// "NAME: vantrel was interrupted during FIXsweep writing 64 Kb; 12 complete
// result lines are used", or empty for a run that was not.
std::string interruption_text(const SavedRun& run);
