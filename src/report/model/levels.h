// The cache levels of a machine file and the block sizes that lie clearly
// inside each of them, the answer to "how fast is each level". Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/facts.h"
#include "format/machine_file.h"
#include "report/model/plateau.h" // SweepPoint, RateBounds

// A level of the machine and the block sizes counted for it: those above
// twice the level below and at most half of its own size, and for main
// memory those of at least four times the last level. A block that nearly
// fills a level shares it with the stack, the page tables and, for a shared
// cache, the neighbours; one just past the level below is still partly in it.
struct LevelSpan {
    std::string name; // "L1d", "L2", "L3", "memory"
    std::optional<std::uint64_t> size_kb; // none for memory
    std::optional<std::uint32_t> shared_by_cpus;
    std::uint64_t lowest_block_kb = 0; // the counted block sizes, inclusive
    std::optional<std::uint64_t> highest_block_kb; // none for memory: no end
};

// A rate and the band it is known to lie in: its clock bounds, and for
// several runs the lowest and highest bounds of them all.
struct BandedRate {
    double rate_mb_per_s = 0;
    RateBounds band;
};

// A sweep's rate inside one level: the block sizes the level counts with a
// finite rate, the median of their rates, and a band from the median of
// their low to the median of their high bounds (a point without bounds
// lends its rate to both). The rate is none without such a block size.
// The comparison's per-level summary and the fleet both take it from here.
struct CountedRate {
    std::vector<std::uint32_t> blocks_kb;
    std::optional<BandedRate> rate;
};
CountedRate rate_at_level(const std::vector<SweepPoint>& points, const LevelSpan& span);

// Main memory starts at this many times the last level's size.
inline constexpr std::uint64_t memory_beyond_last_level = 4;

// The data and unified caches by level, then memory; none without a cache.
std::vector<LevelSpan> level_spans(const MachineFacts& machine);

bool counts_for(const LevelSpan& span, std::uint64_t block_kb);

// The smallest block size of the sweeps (a power of two) counted for the
// level; none when no power of two lies inside it.
std::optional<std::uint64_t> smallest_counted_block_kb(const LevelSpan& span);

// The -m whose sweeps reach a block size: they double up to m × 1024 Kb.
std::uint64_t megabytes_per_array_reaching(std::uint64_t block_kb);

// The largest level's size, the cache a kernel's arrays must outgrow.
std::optional<std::uint64_t> last_level_cache_kb(const MachineFacts& machine);

// The smallest -m whose three arrays together are at least four times the
// cache, so that the kernels time main memory and not the cache.
std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb);

// vantrel's megabyte is 1048576 bytes; readers who think in GB/s mean 10^9
// bytes a second.
inline constexpr double bytes_per_gigabyte_si = 1e9;

inline double gigabytes_per_second(double rate_mb_per_s)
{
    return rate_mb_per_s * bytes_per_megabyte / bytes_per_gigabyte_si;
}
