// vantrel-latency's output: the banner, the header of the run and one result
// line per block and page mode, written and read by this one module. Pure:
// the writers return text, the readers take text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a block's lines are laid out and visited: base pages in one random
// cycle, base pages visited page by page, or transparent huge pages in one
// random cycle. In the order a run measures them.
enum class PageMode { base, page_ordered, huge };
inline constexpr std::size_t page_mode_count = 3;
const char* page_mode_name(PageMode mode); // "base", "page-ordered", "huge"
std::optional<PageMode> page_mode_named(std::string_view name);

// What the header says about the run.
struct LatencyHeader {
    std::uint64_t seed = 0;
    std::uint32_t line_bytes = 0;
    std::uint32_t page_bytes = 0;
    std::uint64_t clock_resolution_ns = 0;
    double core_clock_ghz = 0; // estimated
    std::uint32_t rounds = 0;

    bool operator==(const LatencyHeader&) const = default;
};

// One block in one page mode: the median over the rounds of the time one
// load waited, the clock's uncertainty on it, the rounds' spread, the same
// median in estimated core cycles and, for huge pages, how much of the
// block got them.
struct LatencyRow {
    PageMode mode = PageMode::base;
    std::uint32_t block_kb = 0;
    double ns_per_load = 0;
    double clock_percent = 0; // the clock's resolution over a round's time
    double spread_percent = 0; // (slowest - fastest round) over the median
    double cycles_per_load = 0; // estimated from the core clock
    std::optional<double> huge_percent; // huge mode only

    bool operator==(const LatencyRow&) const = default;
};

// The decimals each figure is written with.
inline constexpr int ns_decimals = 3;
inline constexpr int clock_percent_decimals = 3;
inline constexpr int spread_percent_decimals = 2;
inline constexpr int cycles_decimals = 2;
inline constexpr int huge_percent_decimals = 0;
inline constexpr int core_clock_decimals = 3;

// "Vantrel latency v1.21 - how long one load waits, block by block".
std::string latency_banner_line(std::string_view version);
// The header, one line each, without line ends: seed, line size, page size,
// clock resolution, estimated core clock, rounds.
std::vector<std::string> latency_header_lines(const LatencyHeader& header);
// "LATENCY base            1 Kb block:     1.157 ns, clock +-0.000 %,
// spread 0.42 %, 3.00 cycles (estimated)" (one line), and for huge pages
// ", huge pages 100 %" after it.
std::string latency_line(const LatencyRow& row);

enum class LatencyLineKind {
    banner,
    header, // one of the header's lines; its field is set in `header`
    result,
    other, // a blank line
    foreign, // not a line vantrel-latency writes
};

// The field a header line gives.
enum class HeaderField { seed, line_bytes, page_bytes, clock_resolution, core_clock, rounds };

struct LatencyLineReading {
    LatencyLineKind kind = LatencyLineKind::foreign;
    HeaderField field = HeaderField::seed; // of a header line
    LatencyHeader header; // of a header line: that one field set
    LatencyRow row; // of a result line
    std::string version; // of the banner
};

// Reads one line without its line end; a line that departs in any way from
// the forms above is foreign.
LatencyLineReading read_latency_line(std::string_view line);

// A whole output read back: the banner's version, the header and every
// result line in order.
struct LatencyOutput {
    std::string version;
    LatencyHeader header;
    std::vector<LatencyRow> rows;
};

// Nothing when the text does not begin with the banner or holds a foreign
// line; a run cut short keeps every complete line (a last line without its
// line end is dropped).
std::optional<LatencyOutput> read_latency_output(std::string_view text);
