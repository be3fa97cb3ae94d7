// The forms of vantrel's lines, matched piece by piece from the left. A line
// that ends while every piece so far matched is truncated; one that departs
// from every form is foreign. Nothing here accepts a near miss.
#include "report/line_match.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include "driver/usage.h"

namespace {

enum class Match { complete, truncated, differs };

// Takes `literal` off the front of `rest`; a `rest` that is a proper
// beginning of `literal` is truncated.
Match take_literal(std::string_view& rest, std::string_view literal)
{
    if (rest.starts_with(literal)) {
        rest.remove_prefix(literal.size());
        return Match::complete;
    }
    return literal.starts_with(rest) ? Match::truncated : Match::differs;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The block size as "%6ld" writes it: right-aligned in six columns, wider
// only when it has more digits. Vantrel's blocks double from 1 Kb.
Match take_block(std::string_view& rest, std::uint32_t& block_kb)
{
    std::size_t spaces = 0;
    while (spaces < rest.size() && rest[spaces] == ' ') {
        ++spaces;
    }
    std::size_t end = spaces;
    while (end < rest.size() && is_digit(rest[end])) {
        ++end;
    }
    if (end == rest.size()) {
        return Match::truncated; // the field may go on past the end
    }
    const std::size_t digits = end - spaces;
    if (digits == 0 || digits > 7 || rest[spaces] == '0' || spaces + digits != std::max<std::size_t>(6, digits)) {
        return Match::differs;
    }
    std::uint32_t value = 0;
    for (std::size_t i = spaces; i < end; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(rest[i] - '0');
    }
    if ((value & (value - 1)) != 0) {
        return Match::differs;
    }
    block_kb = value;
    rest.remove_prefix(end);
    return Match::complete;
}

// The largest finite rate vantrel can print: megabytes moved are a 32-bit
// count and the shortest timed run that is not Inf lasts one clock unit,
// 1/91 second, so (2^32 - 1) x 91 Mb/s. A larger figure was edited by hand.
constexpr std::size_t largest_rate_digits = 12;
constexpr double largest_rate_mb_per_s = 4294967295.0 * 91;

// A rate: digits, a point and exactly two decimals, or Inf, or NaN.
Match take_rate(std::string_view& rest, double& rate_mb_per_s)
{
    for (const std::string_view word : {std::string_view("Inf"), std::string_view("NaN")}) {
        const Match match = take_literal(rest, word);
        if (match == Match::complete) {
            rate_mb_per_s
                = word == "Inf" ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        }
        if (match != Match::differs) {
            return match;
        }
    }
    std::size_t end = 0;
    while (end < rest.size() && is_digit(rest[end])) {
        ++end;
    }
    if (end == 0 || (end > 1 && rest[0] == '0') || end > largest_rate_digits) {
        return Match::differs;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (end + i == rest.size()) {
            return Match::truncated;
        }
        const char c = rest[end + i];
        if (i == 0 ? c != '.' : !is_digit(c)) {
            return Match::differs;
        }
    }
    const std::string text(rest.substr(0, end + 3));
    rate_mb_per_s = std::strtod(text.c_str(), nullptr);
    if (rate_mb_per_s > largest_rate_mb_per_s) {
        return Match::differs;
    }
    rest.remove_prefix(end + 3);
    return Match::complete;
}

// The rate, " Mb/s" and the end of the line, after a label.
Match take_rate_to_end(std::string_view& rest, LineReading& reading)
{
    const std::string_view before = rest;
    Match match = take_rate(rest, reading.rate_mb_per_s);
    if (match == Match::complete) {
        reading.rate_text = before.substr(0, before.size() - rest.size());
        match = take_literal(rest, " Mb/s");
    }
    if (match == Match::complete && !rest.empty()) {
        match = Match::differs;
    }
    return match;
}

// After a whole label: the rate to the end of the line, or nothing at all.
// A sweep prints its label before the timed run and the rate after it, so
// a run stopped during a timed run ends with a label alone.
Match take_rate_or_label_end(std::string_view& rest, LineReading& reading)
{
    if (rest.empty()) {
        reading.kind = LineKind::label;
        return Match::truncated;
    }
    return take_rate_to_end(rest, reading);
}

// Takes the first of `labels` that `rest` begins with; truncated when `rest`
// only begins one of them.
template <typename Label, std::size_t count>
Match take_label(std::string_view& rest, const std::array<Label, count>& labels, const Label*& taken)
{
    Match best = Match::differs;
    for (const Label& label : labels) {
        std::string_view attempt = rest;
        const Match match = take_literal(attempt, label.text);
        if (match == Match::complete) {
            rest = attempt;
            taken = &label;
            return match;
        }
        if (match == Match::truncated) {
            best = match;
        }
    }
    return best;
}

struct SweepLabel {
    std::string_view text;
    Benchmark benchmark;
    Operation operation;
};

struct KernelLabel {
    std::string_view text;
    Operation operation;
};

struct FlowLabel {
    std::string_view text;
    Benchmark benchmark;
};

// "INTEGER | WRITING %6ld Kb block: RATE Mb/s" and its three twins.
Match match_sweep(std::string_view rest, LineReading& reading)
{
    static constexpr std::array<SweepLabel, 4> labels{{
        {"INTEGER | WRITING ", Benchmark::fix_sweep, Operation::writing},
        {"INTEGER | READING ", Benchmark::fix_sweep, Operation::reading},
        {"FL-POINT | WRITING ", Benchmark::real_sweep, Operation::writing},
        {"FL-POINT | READING ", Benchmark::real_sweep, Operation::reading},
    }};
    const SweepLabel* label = nullptr;
    Match match = take_label(rest, labels, label);
    if (match == Match::complete) {
        match = take_block(rest, reading.key.block_kb);
    }
    if (match == Match::complete) {
        match = take_literal(rest, " Kb block: ");
    }
    if (match == Match::complete) {
        reading.key.benchmark = label->benchmark;
        reading.key.operation = label->operation;
        match = take_rate_or_label_end(rest, reading);
    }
    return match;
}

// A ten-column label, the kernel's name padded to eleven, RATE Mb/s.
Match match_kernel(std::string_view rest, LineReading& reading)
{
    static constexpr std::array<FlowLabel, 2> flows{{
        {"INTEGER   ", Benchmark::fix_flow},
        {"FL-POINT  ", Benchmark::real_flow},
    }};
    static constexpr std::array<KernelLabel, 5> kernels{{
        {"Copy:      ", Operation::copy},
        {"Scale:     ", Operation::scale},
        {"Add:       ", Operation::add},
        {"Triad:     ", Operation::triad},
        {"AVERAGE:   ", Operation::average},
    }};
    const FlowLabel* flow = nullptr;
    const KernelLabel* kernel = nullptr;
    Match match = take_label(rest, flows, flow);
    if (match == Match::complete) {
        match = take_label(rest, kernels, kernel);
    }
    if (match == Match::complete) {
        reading.key = {flow->benchmark, kernel->operation, 0};
        match = take_rate_or_label_end(rest, reading);
    }
    return match;
}

// "%ldGb per pass mode": the value may be negative, as the option was given.
Match match_gigabytes(std::string_view rest, LineReading& reading)
{
    const bool negative = rest.starts_with('-');
    if (negative) {
        rest.remove_prefix(1);
    }
    std::size_t end = 0;
    std::int64_t magnitude = 0;
    while (end < rest.size() && is_digit(rest[end]) && end < 11) {
        magnitude = magnitude * 10 + (rest[end] - '0');
        ++end;
    }
    if (end == rest.size()) {
        return Match::truncated;
    }
    if (end == 0 || (end > 1 && rest[0] == '0')) {
        return Match::differs;
    }
    rest.remove_prefix(end);
    Match match = take_literal(rest, "Gb per pass mode");
    if (match == Match::complete && !rest.empty()) {
        match = Match::differs;
    }
    if (match == Match::complete) {
        reading.gigabytes_per_pass = negative ? -magnitude : magnitude;
    }
    return match;
}

// Lines that carry no result: the exact texts vantrel prints besides its
// results, its help included. The banner is matched by its beginning, so
// another version's banner is still vantrel's, and so is a message the
// program wrote to standard error when both were saved together.
Match match_other(std::string_view line)
{
    static constexpr std::array<std::string_view, 4> exact{
        "",
        "---",
        "Please choose at least one benchmark to run!",
        "For brief help, run with -h",
    };
    static constexpr std::array<std::string_view, 2> beginnings{"Vantrel (", "vantrel: "};
    Match best = Match::differs;
    const auto compare = [&](std::string_view text) {
        if (line == text) {
            best = Match::complete;
        } else if (best == Match::differs && text.starts_with(line)) {
            best = Match::truncated;
        }
    };
    for (const std::string_view text : exact) {
        compare(text);
    }
    for (const char* text : usage_lines) {
        compare(text);
    }
    if (best == Match::complete) {
        return best;
    }
    for (const std::string_view beginning : beginnings) {
        std::string_view rest = line;
        const Match match = take_literal(rest, beginning);
        if (match == Match::complete) {
            return match;
        }
        if (match == Match::truncated) {
            best = match;
        }
    }
    return best;
}

} // namespace

LineReading read_line(std::string_view line)
{
    LineReading other;
    const Match other_match = match_other(line);
    if (other_match == Match::complete) {
        other.kind = LineKind::other;
        return other;
    }
    // Each form fills its own reading, so a form that matched only part of
    // the line leaves nothing behind in the one returned.
    std::array<LineReading, 3> readings{};
    const std::array<Match, 3> matches{match_sweep(line, readings[0]), match_kernel(line, readings[1]),
                                       match_gigabytes(line, readings[2])};
    const std::array<LineKind, 3> kinds{LineKind::result, LineKind::result, LineKind::gigabytes_per_pass};
    bool truncated = other_match == Match::truncated;
    for (const LineReading& reading : readings) {
        if (reading.kind == LineKind::label) {
            return reading;
        }
    }
    for (std::size_t form = 0; form < readings.size(); ++form) {
        if (matches[form] == Match::complete) {
            readings[form].kind = kinds[form];
            return readings[form];
        }
        truncated = truncated || matches[form] == Match::truncated;
    }
    other.kind = truncated ? LineKind::truncated : LineKind::foreign;
    return other;
}
