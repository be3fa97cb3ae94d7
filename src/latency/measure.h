// The arithmetic of a latency run: the block sizes, how many loads a round
// takes, the median and spread of the rounds, the memory a run needs. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/latency_lines.h"
#include "measure/rounds.h"

// The default largest block in Mb: the block that reaches main memory
// (measure/blocks.h), within the values --max-mb takes.
std::uint32_t default_max_mb(std::optional<std::uint64_t> last_level_cache_kb);

// 1, 2, 4 ... Kb, up to max_mb Mb.
std::vector<std::uint32_t> block_sizes_kb(std::uint32_t max_mb);

// The steps of a round that lasts about `target_ns`, from a calibrating
// chase of `loads` loads that took `elapsed_ns`: at least one, and no more
// loads than most_loads.
std::uint32_t steps_for(std::uint64_t loads, std::uint64_t elapsed_ns, std::uint64_t target_ns);

// The steps that hold at least `loads` loads.
std::uint32_t steps_holding(std::uint64_t loads);

// The shortest round whose clock uncertainty, one resolution, is under
// most_clock_percent of it.
inline constexpr double most_clock_percent = 1.0;
std::uint64_t shortest_round_ns(std::uint64_t resolution_ns);

// The megabytes a block needs: the block itself, rounded up to a huge page
// in huge mode, and the order it is linked from (4 bytes a line).
std::uint64_t megabytes_needed(std::uint64_t block_kb, bool huge, std::uint64_t huge_page_bytes,
                               std::uint32_t line_bytes);

// The figures of one block from its rounds' nanoseconds per load.
LatencyRow block_row(PageMode mode, std::uint32_t block_kb, const std::vector<double>& ns_per_load,
                     std::uint64_t loads_per_round, std::uint64_t resolution_ns, double core_clock_ghz);
