// The records read from a saved vantrel output: benchmark, operation, block size
// and rate. Plain data and their names; nothing here reads or writes files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/rate_text.h" // rate_text, the text vantrel prints for a rate
#include "format/result_lines.h" // Benchmark, Operation, RowKey and their names
#include "support/terminal_text.h" // display_name, for every name shown

// One saved output. Rates are kept as printed: Inf and NaN stay infinity and
// not-a-number, and a finite rate reprints to the same two decimals.
struct SavedRun {
    std::string name; // as given; "-" is standard input
    std::vector<std::int64_t> gigabytes_per_pass; // every distinct "NGb per pass mode"
    // A file may hold several outputs one after another, each with its own
    // pass size: each result line's is the last "NGb per pass mode" above it.
    std::map<RowKey, std::int64_t> line_gigabytes_per_pass;
    std::map<RowKey, double> rates_mb_per_s;
    std::map<RowKey, std::string> rate_texts; // each rate exactly as the line wrote it
    // The result line under way when vantrel was interrupted: its label was
    // printed, its rate was not. Every line before it is complete.
    std::optional<RowKey> interrupted_at;
};

// The name a message or a legend gives an input: "-" reads as standard
// input, and any other name is shown as display_name gives it.
std::string input_label(const std::string& name);
