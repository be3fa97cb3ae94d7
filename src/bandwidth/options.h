// vantrel-bandwidth's command line and usage text: the option grammar, the
// limits of each value and the words of every refusal. Pure, no output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The run's rounds by default: enough for a median and a spread.
inline constexpr std::uint32_t default_bandwidth_rounds = 5;
inline constexpr std::uint32_t most_bandwidth_rounds = 1000;
// The largest block --max-mb takes: 1 TiB, beyond any one core's test.
inline constexpr std::uint32_t most_block_megabytes = 1U << 20;

struct BandwidthOptions {
    std::uint32_t max_megabytes = 0; // 0: from the last-level cache
    std::uint32_t rounds = default_bandwidth_rounds;
    std::string width; // empty: the widest the CPU has
    std::string cores; // --cores as given (N, all or a CPU list); empty: one core
    // --read-at: reads alone, at these blocks in Kb; empty: every block and operation.
    std::vector<std::uint64_t> read_at_kb;
    bool help = false;
    bool version = false;
};

// What the command line says, or why it cannot be used (one line for the
// user; the program exits with status 2 then).
struct BandwidthOptionReading {
    BandwidthOptions options;
    std::string refusal; // empty when the command line is good
};

// Reads the words after the program's name: --max-mb N, --rounds N,
// --width NAME, --cores N|all|LIST (each also as --option=VALUE; which
// CPUs --cores names is the topology's to say) and -h or --help, in any
// order, a later value replacing an earlier one. Anything else is refused.
BandwidthOptionReading read_bandwidth_options(const std::vector<std::string>& words);

// The usage text, every line with its line end.
std::string bandwidth_usage_text();
