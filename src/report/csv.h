// The measurements as tidy CSV, one row per result line of each input, for
// spreadsheets and plotting tools. Pure: returns the text, never prints it.
#pragma once

#include <string>
#include <vector>

#include "report/measurement.h"

// The header never changes; columns are only ever added at the end.
inline constexpr const char* csv_header = "input,benchmark,operation,block_kb,rate_mb_per_s";

// Inputs in command-line order, each one's rows in vantrel's order. The
// input is its name as given; block_kb is empty for a kernel; a rate is
// written as vantrel wrote it, Inf and NaN included. Lines end in a newline.
std::string csv_text(const std::vector<SavedRun>& runs);

// A field quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text);
