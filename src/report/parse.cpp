// Reading a saved output line by line. It keeps every result line, refuses
// the first foreign or truncated one and never skips a line it cannot read.
#include "report/parse.h"

#include <algorithm>
#include <map>

#include "report/line_match.h"
#include "report/text.h"

namespace {

// The line as a message shows it: at most 60 bytes, control bytes as '?'.
std::string quoted(std::string_view line)
{
    constexpr std::size_t shown = 60;
    std::string text = "\"";
    for (const char c : line.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        // The comparison uses the unsigned byte: where char is signed, bytes from 0x80 up would be
        // negative, fall below 0x20 and turn UTF-8 names into question marks.
        text += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    text += line.size() > shown ? "...\"" : "\"";
    return text;
}

std::string row_text(const RowKey& key)
{
    std::string text = concat({benchmark_name(key.benchmark), " ", operation_name(key.operation)});
    if (is_sweep(key.benchmark)) {
        text += concat({" ", std::to_string(key.block_kb), " Kb"});
    }
    return text;
}

} // namespace

ParseOutcome parse_run(std::istream& input, const std::string& name)
{
    ParseOutcome outcome;
    outcome.run.name = name;
    // The line each row was first seen on, kept so that a repeat can name both places.
    std::map<RowKey, std::size_t> first_lines;
    std::string line;
    std::size_t line_number = 0;
    while (std::getline(input, line)) {
        ++line_number;
        // A line ending of CR LF, as a terminal log saves it, is still one line end.
        std::string_view text = line;
        // getline removes the LF but leaves the CR, which would otherwise reach read_line as part
        // of the text.
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        const LineReading reading = read_line(text);
        switch (reading.kind) {
        case LineKind::result: {
            const auto [first, fresh] = first_lines.emplace(reading.key, line_number);
            if (!fresh) {
                outcome.error = ParseError{line_number,
                                           concat({row_text(reading.key), " again, first on line ",
                                                   std::to_string(first->second), "; save each run in its own file"})};
                return outcome;
            }
            outcome.run.rates_mb_per_s[reading.key] = reading.rate_mb_per_s;
            outcome.run.rate_texts[reading.key] = reading.rate_text;
            break;
        }
        case LineKind::gigabytes_per_pass: {
            auto& seen = outcome.run.gigabytes_per_pass;
            // Each distinct value is kept once, in order of appearance; differing values are not
            // an error here.
            if (std::find(seen.begin(), seen.end(), reading.gigabytes_per_pass) == seen.end()) {
                seen.push_back(reading.gigabytes_per_pass);
            }
            break;
        }
        case LineKind::other: break;
        case LineKind::truncated:
            // Rows read before the fault remain in outcome.run, so a caller must check error
            // before treating the run as complete.
            outcome.error = ParseError{
                line_number,
                concat({"truncated line ", quoted(text), " (an interrupted run?); remove it to use the rest"})};
            return outcome;
        case LineKind::foreign:
            outcome.error = ParseError{line_number, concat({"not vantrel output: ", quoted(text)})};
            return outcome;
        }
    }
    // getline ends the loop in the same way at the end of input and on a read failure, so the
    // stream is asked afterwards. This comes before the test for no results, or a failed read
    // could be reported as empty input.
    if (input.bad()) {
        outcome.error = ParseError{0, "read error"};
    } else if (outcome.run.rates_mb_per_s.empty()) {
        outcome.error = ParseError{
            0, line_number == 0 ? "empty input: not vantrel output" : "no result line: not vantrel output"};
    }
    return outcome;
}

std::string error_text(const std::string& name, const ParseError& error)
{
    std::string text = input_label(name) + ":";
    // Lines are counted from 1, which leaves 0 free to mean the whole input; the number is then
    // left out.
    if (error.line_number != 0) {
        text += std::to_string(error.line_number) + ":";
    }
    return text + " " + error.message;
}
