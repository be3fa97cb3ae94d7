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
        text += concat({" ", std::to_string(key.block_kb), " Kb"});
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

} // namespace

Result<SavedRun> parse_run(std::istream& input, const std::string& name)
{
    SavedRun run;
    run.name = name;
    // "NAME:LINE: message", or "NAME: message" for a fault of the whole input.
    const auto refused = [&](std::size_t line_number, const std::string& message) {
        const std::string place = line_number == 0 ? "" : std::to_string(line_number) + ":";
        return Result<SavedRun>{std::nullopt, {concat({input_label(name), ":", place, " ", message})}};
    };
    std::map<RowKey, std::size_t> first_lines;
    std::optional<std::int64_t> gigabytes_per_pass; // of the output under way
    std::optional<RowKey> last_result;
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
        const LineReading reading = read_line(text);
        if (reading.kind == LineKind::result || reading.kind == LineKind::label) {
            const auto [first, fresh] = first_lines.emplace(reading.key, line_number);
            if (!fresh) {
                return refused(line_number,
                               concat({row_text(reading.key), " again, first on line ", std::to_string(first->second),
                                       "; save each run in its own file"}));
            }
        }
        switch (reading.kind) {
        case LineKind::result:
            run.rates_mb_per_s[reading.key] = reading.rate_mb_per_s;
            run.rate_texts[reading.key] = reading.rate_text;
            if (gigabytes_per_pass) {
                run.line_gigabytes_per_pass[reading.key] = *gigabytes_per_pass;
            }
            last_result = reading.key;
            break;
        case LineKind::gigabytes_per_pass: {
            gigabytes_per_pass = reading.gigabytes_per_pass;
            auto& seen = run.gigabytes_per_pass;
            if (std::find(seen.begin(), seen.end(), reading.gigabytes_per_pass) == seen.end()) {
                seen.push_back(reading.gigabytes_per_pass);
            }
            break;
        }
        case LineKind::other: break;
        case LineKind::label:
            // An interrupted vantrel writes its complete lines and then the
            // label of the timed run under way, with or without a line end.
            // Anywhere but at the very end, a label alone is a cut line.
            if (input.peek() == std::istream::traits_type::eof()) {
                run.interrupted_at = reading.key;
                break;
            }
            [[fallthrough]];
        case LineKind::truncated:
            return refused(
                line_number,
                concat({"truncated line ", quoted(text), " (an interrupted run?); remove it to use the rest"}));
        case LineKind::foreign: return refused(line_number, concat({"not vantrel output: ", quoted(text)}));
        }
    }
    if (input.bad()) {
        return refused(0, "read error");
    }
    if (run.rates_mb_per_s.empty() && run.interrupted_at) {
        return refused(0,
                       concat({"vantrel was interrupted during ", row_text(*run.interrupted_at),
                               ", before its first result: nothing to compare"}));
    }
    if (run.rates_mb_per_s.empty()) {
        return refused(0, line_number == 0 ? "empty input: not vantrel output" : "no result line: not vantrel output");
    }
    if (!run.interrupted_at) {
        run.interrupted_at = kernel_under_way(*last_result);
    }
    return {std::move(run), {}};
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
