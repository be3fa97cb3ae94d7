// vantrel's output lines, written and read from one table of labels, widths
// and texts. The reader matches piece by piece from the left and accepts
// no near miss.
#include "format/result_lines.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "format/facts.h"
#include "format/rate_text.h"
#include "format/usage.h"

namespace {

// The table every line is written and read from: the benchmarks' names and
// the word of their element type, the operations' names and words.
struct BenchmarkForm {
    const char* name;
    std::string_view type_word; // "INTEGER | ...", "FL-POINT  Copy: ..."
};
constexpr std::array<BenchmarkForm, 4> benchmark_forms{{
    {"FIXsweep", "INTEGER"},
    {"REALsweep", "FL-POINT"},
    {"FIXflow", "INTEGER"},
    {"REALflow", "FL-POINT"},
}};

struct OperationForm {
    const char* name;
    std::string_view word; // "WRITING" in a sweep line, "Copy" in a kernel line
    std::uint32_t megabytes_per_gigabyte;
};
constexpr std::array<OperationForm, 7> operation_forms{{
    {"writing", "WRITING", sweep_megabytes_per_gigabyte},
    {"reading", "READING", sweep_megabytes_per_gigabyte},
    {"copy", "Copy", copy_scale_megabytes_per_gigabyte},
    {"scale", "Scale", copy_scale_megabytes_per_gigabyte},
    {"add", "Add", add_triad_megabytes_per_gigabyte},
    {"triad", "Triad", add_triad_megabytes_per_gigabyte},
    {"average", "AVERAGE", 0},
}};

constexpr std::array<Benchmark, 2> sweeps{Benchmark::fix_sweep, Benchmark::real_sweep};
constexpr std::array<Benchmark, 2> flows{Benchmark::fix_flow, Benchmark::real_flow};
constexpr std::array<Operation, 2> sweep_operations{Operation::writing, Operation::reading};
constexpr std::array<Operation, 5> kernel_operations{Operation::copy, Operation::scale, Operation::add,
                                                     Operation::triad, Operation::average};

// "INTEGER | WRITING " + the block in six columns + " Kb block: ".
constexpr std::string_view sweep_separator = " | ";
constexpr std::size_t block_width = 6;
constexpr std::string_view block_ending = " Kb block: ";
// The type word in ten columns, the kernel's name and a colon in eleven.
constexpr std::size_t flow_type_width = 10;
constexpr std::size_t kernel_name_width = 11;
constexpr std::string_view rate_unit = " Mb/s";
constexpr std::string_view gigabytes_ending = "Gb per pass mode";

// The banner: its beginning is what marks a vantrel output, of any version.
constexpr std::string_view banner_start = "Vantrel (";
constexpr std::string_view banner_platform = "DOS";
constexpr std::string_view version_mark = ") v";
constexpr std::string_view banner_ending = " - write and read rates of one core";
// Every message vantrel writes on standard error begins so.
constexpr std::string_view message_start = "vantrel: ";

constexpr std::size_t decimal_digits(std::uint64_t value)
{
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}
// The widest block and the widest finite rate vantrel can write.
constexpr std::size_t largest_block_digits = decimal_digits(std::uint64_t{highest_sweep_megabytes} * kb_per_megabyte);
constexpr std::size_t largest_rate_digits = decimal_digits(static_cast<std::uint64_t>(largest_rate_mb_per_s));

const BenchmarkForm& form_of(Benchmark benchmark)
{
    return benchmark_forms[static_cast<std::size_t>(benchmark)];
}

const OperationForm& form_of(Operation operation)
{
    return operation_forms[static_cast<std::size_t>(operation)];
}

std::string padded_right(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

std::string padded_left(const std::string& text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A sweep line's label up to its block size, a kernel line's whole label.
std::string label_start(Benchmark benchmark, Operation operation)
{
    const BenchmarkForm& form = form_of(benchmark);
    if (is_sweep(benchmark)) {
        return std::string(form.type_word).append(sweep_separator).append(form_of(operation).word).append(" ");
    }
    return padded_right(std::string(form.type_word), flow_type_width)
        + padded_right(std::string(form_of(operation).word) + ":", kernel_name_width);
}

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

// The block size right-aligned in six columns, wider only when it has more
// digits. vantrel's blocks double from 1 Kb.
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
    if (digits == 0 || digits > largest_block_digits || rest[spaces] == '0'
        || spaces + digits != std::max(block_width, digits)) {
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

// A rate: digits, a point and exactly two decimals, or Inf, or NaN. A
// figure above the largest vantrel can print was edited by hand.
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
    constexpr auto decimals = static_cast<std::size_t>(rate_decimals);
    for (std::size_t i = 0; i <= decimals; ++i) {
        if (end + i == rest.size()) {
            return Match::truncated;
        }
        const char c = rest[end + i];
        if (i == 0 ? c != '.' : !is_digit(c)) {
            return Match::differs;
        }
    }
    const std::string text(rest.substr(0, end + 1 + decimals));
    rate_mb_per_s = std::strtod(text.c_str(), nullptr);
    if (rate_mb_per_s > largest_rate_mb_per_s) {
        return Match::differs;
    }
    rest.remove_prefix(text.size());
    return Match::complete;
}

// After a whole label: the rate, " Mb/s" and the end of the line, or
// nothing at all. A sweep prints its label before the timed run and the
// rate after it, so a run stopped during a timed run ends with a label alone.
Match take_rate_or_label_end(std::string_view& rest, LineReading& reading)
{
    if (rest.empty()) {
        reading.kind = LineKind::label;
        return Match::truncated;
    }
    const std::string_view before = rest;
    Match match = take_rate(rest, reading.rate_mb_per_s);
    if (match == Match::complete) {
        reading.rate_text = before.substr(0, before.size() - rest.size());
        match = take_literal(rest, rate_unit);
    }
    if (match == Match::complete && !rest.empty()) {
        match = Match::differs;
    }
    return match;
}

struct Label {
    std::string text;
    Benchmark benchmark;
    Operation operation;
};

std::vector<Label> labels_of(const auto& benchmarks, const auto& operations)
{
    std::vector<Label> labels;
    for (const Benchmark benchmark : benchmarks) {
        for (const Operation operation : operations) {
            labels.push_back({label_start(benchmark, operation), benchmark, operation});
        }
    }
    return labels;
}

std::string_view text_of(std::string_view literal)
{
    return literal;
}

std::string_view text_of(const Label& label)
{
    return label.text;
}

// Takes the first of `candidates` whose text `rest` begins with, and points
// `taken` at it; truncated when `rest` only begins one of them.
template <typename Candidates>
Match take_first(std::string_view& rest, const Candidates& candidates, const typename Candidates::value_type*& taken)
{
    Match best = Match::differs;
    for (const auto& candidate : candidates) {
        std::string_view attempt = rest;
        const Match match = take_literal(attempt, text_of(candidate));
        if (match == Match::complete) {
            rest = attempt;
            taken = &candidate;
            return match;
        }
        if (match == Match::truncated) {
            best = match;
        }
    }
    return best;
}

// Takes the first of `labels` that `rest` begins with, and its benchmark and
// operation into `key`.
Match take_label(std::string_view& rest, const std::vector<Label>& labels, RowKey& key)
{
    const Label* label = nullptr;
    const Match match = take_first(rest, labels, label);
    if (match == Match::complete) {
        key.benchmark = label->benchmark;
        key.operation = label->operation;
    }
    return match;
}

Match match_sweep(std::string_view rest, LineReading& reading)
{
    static const std::vector<Label> labels = labels_of(sweeps, sweep_operations);
    Match match = take_label(rest, labels, reading.key);
    if (match == Match::complete) {
        match = take_block(rest, reading.key.block_kb);
    }
    if (match == Match::complete) {
        match = take_literal(rest, block_ending);
    }
    if (match == Match::complete) {
        match = take_rate_or_label_end(rest, reading);
    }
    return match;
}

// A kernel line has no block: its key's block_kb stays 0.
Match match_kernel(std::string_view rest, LineReading& reading)
{
    static const std::vector<Label> labels = labels_of(flows, kernel_operations);
    const Match match = take_label(rest, labels, reading.key);
    return match == Match::complete ? take_rate_or_label_end(rest, reading) : match;
}

// "NGb per pass mode": the value may be negative, as the option was given.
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
    Match match = take_literal(rest, gigabytes_ending);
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
    Match best = Match::differs;
    const auto compare = [&](std::string_view text) {
        if (line == text) {
            best = Match::complete;
        } else if (best == Match::differs && text.starts_with(line)) {
            best = Match::truncated;
        }
    };
    compare("");
    compare(flow_rule_line);
    for (const std::string_view text : no_benchmark_lines) {
        compare(text);
    }
    for (const std::string& text : usage_lines()) {
        compare(text);
    }
    if (best == Match::complete) {
        return best;
    }
    static constexpr std::array<std::string_view, 2> beginnings{banner_start, message_start};
    std::string_view rest = line;
    const std::string_view* beginning = nullptr;
    const Match match = take_first(rest, beginnings, beginning);
    return match == Match::differs ? best : match;
}

} // namespace

const std::array<std::string_view, 2> no_benchmark_lines{
    "Please choose at least one benchmark to run!",
    "For brief help, run with -h",
};

bool is_sweep(Benchmark benchmark)
{
    return benchmark == Benchmark::fix_sweep || benchmark == Benchmark::real_sweep;
}

const char* benchmark_name(Benchmark benchmark)
{
    return form_of(benchmark).name;
}

const char* operation_name(Operation operation)
{
    return form_of(operation).name;
}

const char* kernel_name(Operation operation)
{
    return form_of(operation).word.data();
}

std::uint32_t megabytes_per_gigabyte_of(Operation operation)
{
    return form_of(operation).megabytes_per_gigabyte;
}

std::string banner_line(std::string_view version)
{
    return std::string(banner_start).append(banner_platform).append(version_mark).append(version).append(banner_ending);
}

std::string gigabytes_per_pass_line(std::int64_t gigabytes_per_pass)
{
    return std::to_string(gigabytes_per_pass).append(gigabytes_ending);
}

std::string result_label(const RowKey& key)
{
    std::string label = label_start(key.benchmark, key.operation);
    if (is_sweep(key.benchmark)) {
        label.append(padded_left(std::to_string(key.block_kb), block_width)).append(block_ending);
    }
    return label;
}

std::string rate_ending(double rate_mb_per_s)
{
    return rate_text(rate_mb_per_s).append(rate_unit);
}

std::string result_line(const RowKey& key, double rate_mb_per_s)
{
    return result_label(key) + rate_ending(rate_mb_per_s);
}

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

bool is_timed_result(const LineReading& reading)
{
    return reading.kind == LineKind::result && reading.key.operation != Operation::average;
}

std::string version_from_banner(std::string_view output)
{
    const std::string_view banner = output.substr(0, output.find('\n'));
    const std::size_t mark = banner.find(version_mark);
    if (!banner.starts_with(banner_start) || mark == std::string_view::npos) {
        return "";
    }
    const std::string_view rest = banner.substr(mark + version_mark.size());
    return std::string(rest.substr(0, rest.find(' ')));
}
