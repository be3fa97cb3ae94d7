// What a run on many cores measures: the thread counts of the scaling run,
// each level's working set per thread, the core count at which memory
// bandwidth saturates and the spread between threads. Pure arithmetic on
// the sizes the system gave.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/machine.h"
#include "system/topology.h"

// 1, 2, 4, ... doubling below `most`, then `most` itself; with `cores`
// (the physical cores among `most` CPUs) below `most`, that count too, so
// that a run on SMT siblings shows every core once before their siblings.
std::vector<std::uint32_t> scaling_counts(std::uint32_t most, std::uint32_t cores = 0);

// A data or unified cache level, and how many of the chosen threads share
// one of its instances when all of them run.
struct CacheShare {
    std::uint32_t level = 0;
    std::uint64_t size_kb = 0;
    std::uint32_t threads_sharing = 1;
};

// The levels of `caches` (one CPU's, as system/machine reads them) that
// hold data, lowest first, each with the threads of `chosen` that share an
// instance: the last level's domains from the topology, a cache no wider
// than a core's SMT siblings by core, any other by the count it is shared
// by (at most every chosen thread).
std::vector<CacheShare> cache_shares(const std::vector<CpuCache>& caches, const Topology& topology,
                                     const std::vector<std::uint32_t>& chosen);

// One level a scaling run measures: "L1", "L2", ..., "memory".
struct ScalingLevel {
    std::string name;
    std::uint64_t working_set_kb = 0; // per thread; for memory, at one thread
};

// The cache levels where every thread's working set can lie in its own
// share: midway between the level below's share per thread and this
// level's, so that it spills from the one and fits in the other. A level
// whose share per thread is no larger than the one below's is left out.
std::vector<ScalingLevel> cache_levels(const std::vector<CacheShare>& shares);

// The last-level caches together hold at least this many times less than
// the memory working sets of all threads together.
inline constexpr std::uint64_t memory_multiple_of_caches = 4;

// Each of `threads` threads' working set in main memory, rounded up to
// whole megabytes: together at least memory_multiple_of_caches times
// `caches_kb` (every last-level cache of the machine), and each alone that
// multiple of one last-level cache, `last_level_kb`. A virtual machine may
// report one last-level cache shared by all its CPUs while they run on
// several, each thread's data then held in a cache of its own: 15 threads
// sharing out four such caches "read memory" at 940 GB/s, from caches.
// The second bound gives way where all threads' blocks (`blocks_per_thread`
// of the working set each) would take more than most_own_working_sets_kb,
// or half of `room_kb`, what the process may take, but never below the
// first: a large machine's threads then share out 16 GiB, far more than
// its caches, rather than spend the run touching memory.
inline constexpr std::uint64_t most_own_working_sets_kb = std::uint64_t{16} << 20;
std::uint64_t memory_working_set_kb(std::uint64_t caches_kb, std::uint64_t last_level_kb, std::uint32_t threads,
                                    std::uint64_t blocks_per_thread, std::optional<std::uint64_t> room_kb);

// The block of one operation for a working set: a copy holds a source and
// a destination block, each half of it; the others one block. At least 1
// Kb, in whole Kb (the loops take multiples of 1024 bytes).
std::uint64_t block_kb_for(std::uint64_t working_set_kb, std::string_view operation);

// Saturated: the fewest cores whose aggregate rate comes within this
// fraction of the largest.
inline constexpr double saturation_fraction = 0.95;

// The index of the first of `aggregates` (in rising core counts) within
// saturation_fraction of the largest; nothing for no rates.
std::optional<std::size_t> saturation_index(const std::vector<double>& aggregates);

// The threads' own rates in one measurement: the slowest, the fastest and
// their difference over the median, in per cent (0 for one thread).
struct ThreadSpread {
    double slowest = 0;
    double fastest = 0;
    double spread_percent = 0;
};
ThreadSpread thread_spread(std::vector<double> rates);
