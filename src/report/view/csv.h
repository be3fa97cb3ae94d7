// The measurements as tidy CSV, one row per result line of each input, for
// spreadsheets and plotting tools. Pure: returns the text, never prints it.
#pragma once

#include <string>

#include "report/model/comparison.h"

// Columns are only ever added at the end of the header.
inline constexpr const char* csv_header
    = "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu";

// Inputs in command-line order, each one's rows in vantrel's order. The
// input is its name as given; block_kb is empty for a kernel; a rate is
// written as vantrel wrote it, Inf and NaN included. clock_units and the
// bounds are empty where the line does not tell them; an average has bounds
// (from its kernels) but no units. The CPU model and the CPU used come from
// the input's machine file, empty without one. Lines end in a newline.
std::string csv_text(const Comparison& comparison);

// A field quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text);
