// Reads one saved vantrel output into a run. Strict: the first line that is
// not vantrel's, or is cut short, ends the reading with its line number.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "report/measurement.h"

struct ParseError {
    std::size_t line_number = 0; // 0 when no one line is at fault
    std::string message;
};

struct ParseOutcome {
    SavedRun run;
    std::optional<ParseError> error;
};

ParseOutcome parse_run(std::istream& input, const std::string& name);

// "NAME:LINE: message", or "NAME: message" for a fault of the whole input.
std::string error_text(const std::string& name, const ParseError& error);
