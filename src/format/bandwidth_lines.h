// vantrel-bandwidth's output: its header lines and its result lines, one
// per block and operation, written and read by this one module. Pure text:
// no I/O, no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The operations, as the lines name them. The non-temporal ones are named
// as such and come only for blocks beyond the last-level cache.
inline constexpr std::string_view bandwidth_operations[]
    = {"read", "write", "copy", "write-nontemporal", "copy-nontemporal"};

// Bytes a rate counts per byte of the block: a copy's loads and its stores.
std::uint32_t streams_counted(std::string_view operation);

inline constexpr double bytes_per_gigabyte = 1e9;
inline constexpr double bytes_per_mebibyte = 1048576.0;

// One result: the median of the rounds' rates, the interval the clock's
// step leaves around it, the spread of the rounds ((largest - smallest) /
// median, in per cent) and bytes per core cycle at the estimated clock.
struct BandwidthLine {
    std::string operation;
    std::uint64_t block_kb = 0;
    std::string width; // as --width names it
    double gigabytes_per_second = 0;
    double lowest_gigabytes_per_second = 0;
    double highest_gigabytes_per_second = 0;
    double mebibytes_per_second = 0;
    double lowest_mebibytes_per_second = 0;
    double highest_mebibytes_per_second = 0;
    double spread_percent = 0;
    double bytes_per_cycle = 0;
};

// "read       16 Kb  avx512    370.12 GB/s [370.05 370.19]    352977.1 MiB/s [352910.4 353044.2]
// spread 0.81 %  99.51 bytes/cycle", on one line, without its line end.
std::string bandwidth_line_text(const BandwidthLine& line);

// A result line read back; nothing for any other line (a header, a
// malformed line).
std::optional<BandwidthLine> read_bandwidth_line(std::string_view text);

// What the header says: the width chosen and the widest the CPU has, each
// access's bytes, the estimated core clock, the clock's step and rounds.
struct BandwidthHeader {
    std::string width;
    std::string widest;
    std::string instructions; // the instruction set, in words
    std::uint32_t access_bytes = 0;
    double core_gigahertz = 0;
    std::uint64_t clock_step_ns = 0;
    double shortest_run_ms = 0;
    std::uint32_t rounds = 0;
    std::string note; // a missing width, said in the output; may be empty
    std::string run; // what the run measures, for the first line; empty: one core's blocks
};

// The header's lines, each starting with "# " and ending with a line end.
std::string bandwidth_header_text(const BandwidthHeader& header);

// The header read back from an output's text (its "# " lines); nothing
// when a part of it is missing.
std::optional<BandwidthHeader> read_bandwidth_header(std::string_view text);
