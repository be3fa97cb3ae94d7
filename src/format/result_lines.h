// vantrel's output lines, written and read from one table of labels, widths
// and texts. Pure: the writers return text, the reader takes one line.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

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

bool is_sweep(Benchmark benchmark);
const char* benchmark_name(Benchmark benchmark); // "FIXsweep", "REALsweep", "FIXflow", "REALflow"
const char* operation_name(Operation operation); // "writing", "reading", "copy", ... "average"
const char* kernel_name(Operation operation); // "Copy", "Scale", "Add", "Triad", "AVERAGE"

// The megabytes a line of `operation` is rated from per gigabyte of -g;
// 0 for the average, which has no timed run of its own.
std::uint32_t megabytes_per_gigabyte_of(Operation operation);

// The writers, each line without its line end.
// "Vantrel (DOS) v1.21 - write and read rates of one core".
std::string banner_line(std::string_view version);
// "4Gb per pass mode", the value as the option read it.
std::string gigabytes_per_pass_line(std::int64_t gigabytes_per_pass);
// What vantrel says when no benchmark was chosen.
extern const std::array<std::string_view, 2> no_benchmark_lines;
// Between a flow's Triad line and its average.
inline constexpr std::string_view flow_rule_line = "---";
// "INTEGER | WRITING      1 Kb block: " and "INTEGER   Copy:      ": a sweep
// prints its label before the timed run, a kernel after it.
std::string result_label(const RowKey& key);
// "12345.67 Mb/s": what completes a result line after its label.
std::string rate_ending(double rate_mb_per_s);
std::string result_line(const RowKey& key, double rate_mb_per_s);

// What the reader makes of one line.
enum class LineKind {
    result, // a sweep or kernel line with its rate
    gigabytes_per_pass, // "NGb per pass mode"
    other, // banner, blank, "---", usage text, messages
    label, // a result line's whole label and nothing after it: its rate is missing
    truncated, // any other proper beginning of one of the forms above
    foreign, // not a line vantrel writes
};

struct LineReading {
    LineKind kind = LineKind::foreign;
    RowKey key; // of a result line or a label
    double rate_mb_per_s = 0; // of a result line; Inf and NaN kept
    std::string rate_text; // of a result line: the rate exactly as written
    std::int64_t gigabytes_per_pass = 0; // of a "NGb per pass mode" line
};

// Reads one line without its line ending. It never repairs a line or
// guesses what one meant: a line that ends while every piece so far
// matched is truncated, one that departs from every form is foreign.
LineReading read_line(std::string_view line);

// Whether a line is the result of a timed run: a result line, not an average.
bool is_timed_result(const LineReading& reading);

// vantrel's version from the first line of its output ("Vantrel (DOS)
// v1.21 - ..." gives "1.21"); empty when the line is not its banner.
std::string version_from_banner(std::string_view output);
