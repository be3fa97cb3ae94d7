// The records read from a saved vantrel output: benchmark, operation, block size
// and rate. Plain data and their names; nothing here reads or writes files.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "timing/rate.h" // rate_text, the text vantrel prints for a rate

// In the order vantrel runs them, which is also the order of the report.
enum class Benchmark { fix_sweep, real_sweep, fix_flow, real_flow };

// The sweeps write and read blocks; the flows run four kernels and average them.
enum class Operation { writing, reading, copy, scale, add, triad, average };

// One result line of any run: the sweeps give a block size, the kernels 0.
struct RowKey {
    Benchmark benchmark = Benchmark::fix_sweep;
    Operation operation = Operation::writing;
    std::uint32_t block_kb = 0;

    auto operator<=>(const RowKey&) const = default;
};

// One saved output. Rates are kept as printed: Inf and NaN stay infinity and
// not-a-number, and a finite rate reprints to the same two decimals.
struct SavedRun {
    std::string name; // as given; "-" is standard input
    std::vector<std::int64_t> gigabytes_per_pass; // every distinct "NGb per pass mode"
    std::map<RowKey, double> rates_mb_per_s;
    std::map<RowKey, std::string> rate_texts; // each rate exactly as the line wrote it
    // The result line under way when vantrel was interrupted: its label was
    // printed, its rate was not. Every line before it is complete.
    std::optional<RowKey> interrupted_at;
};

bool is_sweep(Benchmark benchmark);
const char* benchmark_name(Benchmark benchmark); // "FIXsweep", "REALsweep", "FIXflow", "REALflow"
const char* operation_name(Operation operation); // "writing", "reading", "copy", ... "average"

// An input's name safe to show on a terminal: ESC as \033, newline as \n and
// every other control byte as \ooo in octal; all else as given.
std::string display_name(const std::string& name);

// The name a message or a legend gives an input: "-" reads as standard
// input, and any other name is shown as display_name gives it.
std::string input_label(const std::string& name);
