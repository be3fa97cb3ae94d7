// The command line of vantrel-latency read into its options, and its usage
// text. Pure: a refusal is returned as a failure for the caller to print.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/latency_lines.h"
#include "support/failure.h"

// The values each option takes, and the defaults.
inline constexpr std::uint32_t default_rounds = 5;
inline constexpr std::uint32_t most_rounds = 1000;
inline constexpr std::uint32_t least_max_mb = 1;
// Far past any last-level cache, and small enough that a block's line
// count and its size in Kb stay 32-bit numbers.
inline constexpr std::uint32_t most_max_mb = 65536;
inline constexpr std::uint32_t most_block_kb = most_max_mb * 1024;
// Loads per round: at most 2^31, whole steps of the chase.
inline constexpr std::uint64_t most_loads = std::uint64_t{1} << 31;
// Without --loads, each round lasts about this long: a clock of 1 ns
// resolution is then 0.00001 % of it, and the run stays short.
inline constexpr std::uint32_t round_target_ms = 20;

struct LatencyOptions {
    std::optional<std::uint32_t> max_mb; // empty: from the last-level cache
    std::optional<std::uint32_t> block_kb; // one block alone, instead of the doubling series
    std::uint32_t rounds = default_rounds;
    std::optional<std::uint64_t> loads; // per round; empty: chosen from a calibration
    std::optional<std::uint64_t> seed; // empty: a new one, printed
    std::array<bool, page_mode_count> modes{}; // none chosen: base pages alone
    bool help = false;
    bool version = false;
};

struct LatencyOptionReading {
    LatencyOptions options;
    Outcome failure; // none when the command line is usable
};

// Reads words[1] onwards: "--name VALUE" or "--name=VALUE" for the options
// with a value, the page modes, -h/--help and --version. Every other word
// is refused.
LatencyOptionReading read_latency_options(const std::vector<std::string>& words);

// The page modes to run, in the order they run: the chosen ones, else base.
std::vector<PageMode> chosen_modes(const LatencyOptions& options);

// The usage text, for --help.
std::string latency_usage();
