// vantrel-latency's output, written and read from one set of literals and
// widths. The reader matches piece by piece and accepts no near miss.
#include "format/latency_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "format/rate_text.h"
#include "support/text.h"

namespace {

// Turns latency results into lines of text and turns such lines back into values. The writers join
// shared literals with padded figures. The readers hold a string_view and cut each recognised
// piece off its front, so what is left over shows whether the line matched. read_latency_line
// tries banner, result and header in turn, and read_latency_output feeds it line by line and
// gathers the readings into one output. The names below stand in the order of PageMode's
// enumerators, because page_mode_name and page_mode_named convert between index and enumerator by
// a cast.
constexpr std::array<const char*, page_mode_count> mode_names{"base", "page-ordered", "huge"};

constexpr std::string_view banner_start = "Vantrel latency v";
constexpr std::string_view banner_ending = " - how long one load waits, block by block";

constexpr std::string_view seed_label = "seed: ";
constexpr std::string_view line_size_label = "line size: ";
constexpr std::string_view page_size_label = "page size: ";
constexpr std::string_view bytes_unit = " bytes";
constexpr std::string_view resolution_label = "clock resolution: ";
constexpr std::string_view ns_unit = " ns";
constexpr std::string_view core_clock_label = "core clock: ";
constexpr std::string_view core_clock_ending = " GHz (estimated)";
constexpr std::string_view rounds_label = "rounds: ";

// "LATENCY " + the mode in twelve columns + the block in seven + " Kb block: "
// + the nanoseconds in nine, then the figures after them.
constexpr std::string_view result_start = "LATENCY ";
constexpr std::size_t mode_width = 12; // "page-ordered"
// "page-ordered" fills its twelve columns, so the blank that read_result needs after the mode
// comes from this padding: eight columns leave at least one for a block of up to seven digits.
constexpr std::size_t block_width = 8;
constexpr std::string_view block_ending = " Kb block: ";
constexpr std::size_t ns_width = 9;
constexpr std::string_view clock_label = " ns, clock +-";
constexpr std::string_view spread_label = " %, spread ";
constexpr std::string_view cycles_label = " %, ";
constexpr std::string_view cycles_ending = " cycles (estimated)";
constexpr std::string_view huge_label = ", huge pages ";
constexpr std::string_view percent_ending = " %";

std::string padded_left(const std::string& text, std::size_t width)
{
    // The comparison comes first because the sizes are unsigned: a text longer than the width
    // would wrap the difference to a huge count. Such a text is returned whole, never cut.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Cuts the literal off the front of `rest`, or leaves `rest` untouched and returns false, so a
// caller may try another literal at the same place.
bool take(std::string_view& rest, std::string_view literal)
{
    if (!rest.starts_with(literal)) {
        return false;
    }
    rest.remove_prefix(literal.size());
    return true;
}

void skip_blanks(std::string_view& rest)
{
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
}

// Digits up to the first byte that is not one.
std::string_view take_digits(std::string_view& rest)
{
    // The result may be empty, and it points into the caller's text. A sign is not a digit, so
    // "-5" yields nothing here.
    std::size_t end = 0;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
        ++end;
    }
    const std::string_view digits = rest.substr(0, end);
    rest.remove_prefix(end);
    return digits;
}

template <typename Number>
std::optional<Number> take_whole(std::string_view& rest)
{
    // The digits are gone from `rest` even when no number comes of them, so a caller has to give
    // up on the line and not try again from there.
    return whole_number_of<Number>(take_digits(rest));
}

// A figure as fixed_text writes it with `decimals` decimals: digits, a
// point and exactly that many decimals, or "Inf" or "NaN".
std::optional<double> take_figure(std::string_view& rest, int decimals)
{
    // These words stand without decimals, so they are tried before the digits and return at once.
    // A NaN read back compares unequal to itself, and so does a LatencyRow holding one.
    for (const std::string_view word : {std::string_view("Inf"), std::string_view("NaN")}) {
        if (take(rest, word)) {
            return word == "Inf" ? HUGE_VAL : std::strtod("nan", nullptr);
        }
    }
    std::string text(take_digits(rest));
    if (text.empty()) {
        return std::nullopt;
    }
    if (decimals > 0) {
        if (!take(rest, ".")) {
            return std::nullopt;
        }
        const std::string_view fraction = take_digits(rest);
        // With three decimals "1.157" passes, while "1.15" and "1.1570" are refused, because the
        // count must match exactly.
        if (fraction.size() != static_cast<std::size_t>(decimals)) {
            return std::nullopt;
        }
        text.append(".").append(fraction);
    }
    // strtod needs a terminated string, which a view into the line is not; hence the copy in
    // `text`.
    return std::strtod(text.c_str(), nullptr);
}

std::optional<LatencyRow> read_result(std::string_view rest)
{
    LatencyRow row;
    if (!take(rest, result_start)) {
        return std::nullopt;
    }
    const std::size_t blank = rest.find(' ');
    const auto mode = page_mode_named(rest.substr(0, blank));
    // Without a blank, substr gives the whole remainder, which may still be a mode's name, as in
    // "LATENCY base". The second test refuses that before remove_prefix is called with npos.
    if (!mode || blank == std::string_view::npos) {
        return std::nullopt;
    }
    row.mode = *mode;
    rest.remove_prefix(blank);
    // The padding varies with the length of the number, so blanks are skipped and not counted.
    skip_blanks(rest);
    const auto block_kb = take_whole<std::uint32_t>(rest);
    if (!block_kb || !take(rest, block_ending)) {
        return std::nullopt;
    }
    row.block_kb = *block_kb;
    skip_blanks(rest);
    const auto ns = take_figure(rest, ns_decimals);
    if (!ns || !take(rest, clock_label)) {
        return std::nullopt;
    }
    const auto clock = take_figure(rest, clock_percent_decimals);
    if (!clock || !take(rest, spread_label)) {
        return std::nullopt;
    }
    const auto spread = take_figure(rest, spread_percent_decimals);
    if (!spread || !take(rest, cycles_label)) {
        return std::nullopt;
    }
    const auto cycles = take_figure(rest, cycles_decimals);
    if (!cycles || !take(rest, cycles_ending)) {
        return std::nullopt;
    }
    row.ns_per_load = *ns;
    row.clock_percent = *clock;
    row.spread_percent = *spread;
    row.cycles_per_load = *cycles;
    // The huge-page share is required in huge mode. In the other modes it is not consumed, so a
    // line that carries it fails the test for an empty remainder below.
    if (row.mode == PageMode::huge) {
        if (!take(rest, huge_label)) {
            return std::nullopt;
        }
        row.huge_percent = take_figure(rest, huge_percent_decimals);
        if (!row.huge_percent || !take(rest, percent_ending)) {
            return std::nullopt;
        }
    }
    if (!rest.empty()) {
        return std::nullopt;
    }
    return row;
}

// "LABEL" + a whole number + "ENDING", the whole line.
template <typename Number>
std::optional<Number> read_number_line(std::string_view line, std::string_view label, std::string_view ending)
{
    if (!take(line, label)) {
        return std::nullopt;
    }
    const auto value = take_whole<Number>(line);
    // Comparing the whole remainder with the ending also refuses trailing text. "line size: 64
    // bytes" leaves " bytes" after the 64; for the seed the ending is empty, so nothing may follow
    // the digits.
    if (!value || line != ending) {
        return std::nullopt;
    }
    return value;
}

// Each read_number_line call works on its own copy of the line, so a failed attempt costs the next
// one nothing. The core clock is handled apart because it has decimals. `reading` is changed only
// once the whole line has matched, and then `field` names the one header member that is set.
bool read_header(std::string_view line, LatencyLineReading& reading)
{
    LatencyHeader& header = reading.header;
    if (const auto seed = read_number_line<std::uint64_t>(line, seed_label, "")) {
        header.seed = *seed;
        reading.field = HeaderField::seed;
    } else if (const auto line_bytes = read_number_line<std::uint32_t>(line, line_size_label, bytes_unit)) {
        header.line_bytes = *line_bytes;
        reading.field = HeaderField::line_bytes;
    } else if (const auto page_bytes = read_number_line<std::uint32_t>(line, page_size_label, bytes_unit)) {
        header.page_bytes = *page_bytes;
        reading.field = HeaderField::page_bytes;
    } else if (const auto resolution = read_number_line<std::uint64_t>(line, resolution_label, ns_unit)) {
        header.clock_resolution_ns = *resolution;
        reading.field = HeaderField::clock_resolution;
    } else if (const auto rounds = read_number_line<std::uint32_t>(line, rounds_label, "")) {
        header.rounds = *rounds;
        reading.field = HeaderField::rounds;
    } else if (take(line, core_clock_label)) {
        const auto ghz = take_figure(line, core_clock_decimals);
        if (!ghz || line != core_clock_ending) {
            return false;
        }
        header.core_clock_ghz = *ghz;
        reading.field = HeaderField::core_clock;
    } else {
        return false;
    }
    return true;
}

// The one field of a header line's reading, copied into the whole header.
void merge_field(LatencyHeader& header, const LatencyLineReading& reading)
{
    // Copying the whole header would reset the fields gathered from earlier lines to zero. If a
    // field's line occurs twice, the later one wins.
    const LatencyHeader& from = reading.header;
    switch (reading.field) {
    case HeaderField::seed: header.seed = from.seed; break;
    case HeaderField::line_bytes: header.line_bytes = from.line_bytes; break;
    case HeaderField::page_bytes: header.page_bytes = from.page_bytes; break;
    case HeaderField::clock_resolution: header.clock_resolution_ns = from.clock_resolution_ns; break;
    case HeaderField::core_clock: header.core_clock_ghz = from.core_clock_ghz; break;
    case HeaderField::rounds: header.rounds = from.rounds; break;
    }
}

} // namespace

const char* page_mode_name(PageMode mode)
{
    // The index is not checked, so `mode` must be one of the enumerators.
    return mode_names[static_cast<std::size_t>(mode)];
}

std::optional<PageMode> page_mode_named(std::string_view name)
{
    for (std::size_t at = 0; at < mode_names.size(); ++at) {
        if (name == mode_names[at]) {
            return static_cast<PageMode>(at);
        }
    }
    return std::nullopt;
}

std::string latency_banner_line(std::string_view version)
{
    // The version goes in as given. An empty one makes a line that read_latency_line does not take
    // for a banner.
    return std::string(banner_start).append(version).append(banner_ending);
}

std::vector<std::string> latency_header_lines(const LatencyHeader& header)
{
    // read_latency_output accepts these lines in any order, since each is recognised by its label.
    return {
        std::string(seed_label) + std::to_string(header.seed),
        std::string(line_size_label) + std::to_string(header.line_bytes) + std::string(bytes_unit),
        std::string(page_size_label) + std::to_string(header.page_bytes) + std::string(bytes_unit),
        std::string(resolution_label) + std::to_string(header.clock_resolution_ns) + std::string(ns_unit),
        std::string(core_clock_label) + fixed_text(header.core_clock_ghz, core_clock_decimals)
            + std::string(core_clock_ending),
        std::string(rounds_label) + std::to_string(header.rounds),
    };
}

std::string latency_line(const LatencyRow& row)
{
    std::string mode = page_mode_name(row.mode);
    // The max keeps resize from shortening a name longer than the column; "base" gets eight
    // blanks.
    mode.resize(std::max(mode.size(), mode_width), ' ');
    std::string line = std::string(result_start) + mode + padded_left(std::to_string(row.block_kb), block_width)
        + std::string(block_ending) + padded_left(fixed_text(row.ns_per_load, ns_decimals), ns_width)
        + std::string(clock_label) + fixed_text(row.clock_percent, clock_percent_decimals) + std::string(spread_label)
        + fixed_text(row.spread_percent, spread_percent_decimals) + std::string(cycles_label)
        + fixed_text(row.cycles_per_load, cycles_decimals) + std::string(cycles_ending);
    // The share is written whenever it is set, whatever the mode, but read_result wants it in huge
    // mode and nowhere else. A row has to keep to that for its line to be read back.
    if (row.huge_percent) {
        line += std::string(huge_label) + fixed_text(*row.huge_percent, huge_percent_decimals)
            + std::string(percent_ending);
    }
    return line;
}

LatencyLineReading read_latency_line(std::string_view line)
{
    LatencyLineReading reading;
    // `kind` starts as foreign and stays so when none of the branches matches.
    if (line.empty()) {
        reading.kind = LatencyLineKind::other;
    } else if (line.starts_with(banner_start) && line.ends_with(banner_ending)
               && line.size() > banner_start.size() + banner_ending.size()) {
        reading.kind = LatencyLineKind::banner;
        // The size test above guarantees at least one character between the two literals, so this
        // length cannot wrap below zero.
        reading.version
            = std::string(line.substr(banner_start.size(), line.size() - banner_start.size() - banner_ending.size()));
    } else if (const auto row = read_result(line)) {
        reading.kind = LatencyLineKind::result;
        reading.row = *row;
    } else if (read_header(line, reading)) {
        reading.kind = LatencyLineKind::header;
    }
    return reading;
}

std::optional<LatencyOutput> read_latency_output(std::string_view text)
{
    LatencyOutput output;
    bool first = true;
    bool foreign = false;
    // A last line without its line end was cut off as it was written.
    const std::size_t complete = text.rfind('\n');
    // "a\nb\nc" is cut to "a\nb\n". A text without any line end becomes empty, which leaves
    // `first` true and ends in nothing.
    text = complete == std::string_view::npos ? std::string_view() : text.substr(0, complete + 1);
    for_each_line(text, [&](std::string_view line) {
        const LatencyLineReading reading = read_latency_line(line);
        // The two sides differ when the first line is not the banner, and also when a later line
        // is one. A blank line ahead of the banner therefore makes the text foreign, as do two
        // outputs joined together.
        if (first != (reading.kind == LatencyLineKind::banner)) {
            // A return here would only leave the lambda, so the verdict is kept in a flag until
            // the walk is over.
            foreign = true;
        }
        first = false;
        switch (reading.kind) {
        case LatencyLineKind::banner: output.version = reading.version; break;
        case LatencyLineKind::header: merge_field(output.header, reading); break;
        case LatencyLineKind::result: output.rows.push_back(reading.row); break;
        case LatencyLineKind::other: break;
        case LatencyLineKind::foreign: foreign = true; break;
        }
    });
    // `first` is still true only if no line was seen. Header and result lines are not required: a
    // banner alone gives an output with a zeroed header and no rows.
    if (foreign || first) {
        return std::nullopt;
    }
    return output;
}
