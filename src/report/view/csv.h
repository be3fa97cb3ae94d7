// The measurements as tidy CSV, one row per result line of each input, for
// spreadsheets and plotting tools. Pure: returns the text, never prints it.
#pragma once

#include <string>

#include "report/model/comparison.h"

// Columns are only ever added at the end of the header.
inline constexpr const char* csv_header
    = "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu,noise";

// Inputs in command-line order, each one's rows in vantrel's order. The
// input is its name as given; block_kb is empty for a kernel; a rate is
// written as vantrel wrote it, Inf and NaN included. clock_units and the
// bounds are empty where the line does not tell them; an average has bounds
// (from its kernels) but no units. The CPU model and the CPU used come from
// the input's machine file, empty without one, and so is its noise line as
// written ("quiet", "disturbed by other work"). Lines end in a newline.
std::string csv_text(const Comparison& comparison);

// With --repeats, one row per group and row instead: the group's median,
// lowest and highest rate, spread and runs with a finite rate; then one row
// per group, level and sweep of the per-level summary, with the level's name
// and no block size. Columns are only ever added at the end of the header.
inline constexpr const char* repeats_csv_header = "group,inputs,benchmark,operation,block_kb,level,median_mb_per_s,"
                                                  "minimum_mb_per_s,maximum_mb_per_s,spread_percent,runs";

// The groups in order, each one's rows in vantrel's order, then its levels.
// group is the group's number, inputs its inputs' names as the legend gives
// them; a figure the group does not have is empty (Inf and NaN medians are
// written as such).
std::string repeats_csv_text(const Comparison& comparison);

// The CSV as a terminal may show it: each line's control bytes, C1 and
// reordering characters escaped as names are (support/terminal_text.h), so
// that a machine file's value cannot drive the terminal. Written to a file
// or a pipe the CSV keeps every byte.
std::string terminal_csv_text(const std::string& text);

// A field quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text);
