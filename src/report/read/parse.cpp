// Reading a saved output line by line. It keeps every result line, refuses
// the first foreign or truncated one and never skips a line it cannot read.
#include "report/read/parse.h"

#include <algorithm>
#include <map>
#include <optional>

#include "format/result_lines.h"
#include "report/read/text.h"
#include "support/text.h"

namespace {

// The line as a message shows it: at most 60 bytes, escaped as every text
// from outside is.
std::string quoted(std::string_view line)
{
    constexpr std::size_t shown = 60;
    return concat({"\"", display_name(line.substr(0, shown)), line.size() > shown ? "...\"" : "\""});
}

std::string row_text(const RowKey& key)
{
    std::string text = concat({benchmark_name(key.benchmark), " ", operation_name(key.operation)});
    if (is_sweep(key.benchmark)) {
        text += concat({" ", std::to_string(key.block_kb), " KiB"});
    }
    return text;
}

enum class LineEnd { newline, end_of_input, too_long };

// Reads the next line into `line`, without its '\n', but never more than
// `limit` bytes of it: a line that goes on is not vantrel's, and reading it
// whole could take all memory (a file of one endless line, or /dev/zero).
LineEnd read_bounded_line(std::istream& input, std::string& line, std::size_t limit)
{
    line.clear();
    char c = 0;
    while (input.get(c)) {
        if (c == '\n') {
            return LineEnd::newline;
        }
        if (line.size() == limit) {
            return LineEnd::too_long;
        }
        line += c;
    }
    return LineEnd::end_of_input;
}

// The kernels print their lines in this order, each after its timed run;
// a run that ends after one of them was stopped during the next.
std::optional<RowKey> kernel_under_way(const RowKey& last_result)
{
    if (is_sweep(last_result.benchmark) || last_result.operation == Operation::average) {
        return std::nullopt;
    }
    RowKey next = last_result;
    next.operation = static_cast<Operation>(static_cast<int>(last_result.operation) + 1);
    return next;
}

// What the reading has gathered so far.
struct Reading {
    SavedRun run;
    std::map<RowKey, std::size_t> first_lines;
    std::optional<std::int64_t> gigabytes_per_pass; // of the output under way
    std::optional<RowKey> last_result;
};

// Takes one line into the reading: the message refusing it, or none. The
// input is looked at only to tell whether it ends after the line.
std::optional<std::string> take_line(Reading& reading, std::string_view text, std::size_t line_number,
                                     std::istream& input)
{
    const LineReading line = read_line(text);
    if (line.kind == LineKind::result || line.kind == LineKind::label) {
        const auto [first, fresh] = reading.first_lines.emplace(line.key, line_number);
        if (!fresh) {
            return concat({row_text(line.key), " again, first on line ", std::to_string(first->second),
                           "; save each run in its own file"});
        }
    }
    SavedRun& run = reading.run;
    switch (line.kind) {
    case LineKind::result:
        run.rates_mb_per_s[line.key] = line.rate_mb_per_s;
        run.rate_texts[line.key] = line.rate_text;
        if (reading.gigabytes_per_pass) {
            run.line_gigabytes_per_pass[line.key] = *reading.gigabytes_per_pass;
        }
        reading.last_result = line.key;
        return std::nullopt;
    case LineKind::gigabytes_per_pass: {
        reading.gigabytes_per_pass = line.gigabytes_per_pass;
        auto& seen = run.gigabytes_per_pass;
        if (std::find(seen.begin(), seen.end(), line.gigabytes_per_pass) == seen.end()) {
            seen.push_back(line.gigabytes_per_pass);
        }
        return std::nullopt;
    }
    case LineKind::other: return std::nullopt;
    case LineKind::label:
        // An interrupted vantrel writes its complete lines and then the
        // label of the timed run under way, with or without a line end.
        // Anywhere but at the very end, a label alone is a cut line.
        if (input.peek() == std::istream::traits_type::eof()) {
            run.interrupted_at = line.key;
            return std::nullopt;
        }
        [[fallthrough]];
    case LineKind::truncated:
        return concat({"truncated line ", quoted(text), " (an interrupted run?); remove it to use the rest"});
    case LineKind::foreign: return concat({"not vantrel output: ", quoted(text)});
    }
    return std::nullopt;
}

// The fault of a whole input read to its end without a refused line: one
// that gave no result to compare.
std::optional<std::string> whole_input_fault(const SavedRun& run, std::size_t line_count)
{
    if (run.rates_mb_per_s.empty() && run.interrupted_at) {
        return concat({"vantrel was interrupted during ", row_text(*run.interrupted_at),
                       ", before its first result: nothing to compare"});
    }
    if (run.rates_mb_per_s.empty()) {
        return line_count == 0 ? "empty input: not vantrel output" : "no result line: not vantrel output";
    }
    return std::nullopt;
}

} // namespace

Result<SavedRun> parse_run(std::istream& input, const std::string& name)
{
    // "NAME:LINE: message", or "NAME: message" for a fault of the whole input.
    const auto refused = [&](std::size_t line_number, const std::string& message) {
        const std::string place = line_number == 0 ? "" : std::to_string(line_number) + ":";
        return Result<SavedRun>{std::nullopt, {concat({input_label(name), ":", place, " ", message})}};
    };
    Reading reading;
    reading.run.name = name;
    std::string line;
    std::size_t line_number = 0;
    for (;;) {
        const LineEnd end = read_bounded_line(input, line, longest_line_bytes);
        if (end == LineEnd::end_of_input && line.empty()) {
            break;
        }
        ++line_number;
        if (end == LineEnd::too_long) {
            return refused(
                line_number,
                concat({"not vantrel output: a line longer than ", std::to_string(longest_line_bytes), " bytes"}));
        }
        // A line ending of CR LF, as a terminal log saves it, is still one line end.
        std::string_view text = line;
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        if (const std::optional<std::string> refusal = take_line(reading, text, line_number, input)) {
            return refused(line_number, *refusal);
        }
    }
    if (input.bad()) {
        return refused(0, "read error");
    }
    if (const std::optional<std::string> fault = whole_input_fault(reading.run, line_number)) {
        return refused(0, *fault);
    }
    if (!reading.run.interrupted_at) {
        reading.run.interrupted_at = kernel_under_way(*reading.last_result);
    }
    return {std::move(reading.run), {}};
}

std::string interruption_text(const SavedRun& run)
{
    if (!run.interrupted_at) {
        return "";
    }
    const std::size_t lines = run.rates_mb_per_s.size();
    return concat(
        {input_label(run.name), ": vantrel was interrupted during ", row_text(*run.interrupted_at), "; ",
         lines == 1 ? "the one complete result line is" : std::to_string(lines) + " complete result lines are",
         " used"});
}
