// The node check's short plan for a machine, and its figures read from the
// outputs of vantrel-bandwidth and vantrel-latency. Pure: text in, figures out; nothing is run here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/baseline_file.h"
#include "format/machine_file.h"
#include "support/result.h"

// Rounds per block: the median of five takes the rate of a round that a
// neighbour's burst slowed out of a one-core figure. The run on every core
// measures each cache level at 1, 2, 4 … cores before memory, three
// quarters of the plan's time with three rounds: with three, the whole plan
// stays within half of the 60 s a scheduler gives a health check.
inline constexpr std::uint32_t check_rounds = 5;
inline constexpr std::uint32_t all_core_rounds = 3;

// The block one core reads at each level, in Kb, a power of two: half the
// L1d, half the L2, a quarter of the L3 (which every core shares), each
// only when it lies beyond the level below; and for memory and the
// latency, four times the last-level cache or more, as the other
// programs reach main memory.
struct CheckBlocks {
    std::optional<std::uint64_t> l1d_kb;
    std::optional<std::uint64_t> l2_kb;
    std::optional<std::uint64_t> l3_kb;
    std::uint64_t memory_kb = 0;

    bool operator==(const CheckBlocks&) const = default;
};

// Nothing when the caches say no level of data cache.
std::optional<CheckBlocks> check_blocks(const std::vector<Cache>& caches);

// The arguments (after the program's name) of the plan's three runs: one
// core's blocks up to memory (pinned by the caller), memory latency at the
// memory block (pinned too), and every allowed core at once, whose memory
// working set the program sizes itself from all the last-level caches
// together, of which the machine file names one.
std::vector<std::string> one_core_bandwidth_arguments(const CheckBlocks& blocks);
std::vector<std::string> latency_arguments(const CheckBlocks& blocks);
std::vector<std::string> all_core_bandwidth_arguments();

// The plan's three runs, in the order they run, and the figures each gives.
enum class PlanRun { one_core_bandwidth, latency, all_core_bandwidth };
inline constexpr PlanRun plan_runs[] = {PlanRun::one_core_bandwidth, PlanRun::latency, PlanRun::all_core_bandwidth};
PlanRun run_of(CheckFigure figure);

// A figure found slow is measured again before the check says so: a
// neighbour's burst slows one measurement, a fault every one. These are
// the runs that give the figures in `slow`, the shortest first (the
// latency's one block, one core's blocks, every core's levels).
std::vector<PlanRun> runs_again(const std::vector<CheckFigure>& slow);

// Each figure of either measurement at the better of its two values: the
// higher bandwidth, the lower latency. Interference only ever slows a
// measurement, so the better one is the nearer to what the node can do.
std::map<CheckFigure, double> better_figures(const std::map<CheckFigure, double>& first,
                                             const std::map<CheckFigure, double>& second);

// The figures of each run's output: one core's reads at each level's block
// and at the memory block; the base-page latency at the memory block; the
// memory read and write aggregates of the run's largest thread count. A
// failure names the program and the line its output lacks.
Result<std::map<CheckFigure, double>> one_core_figures(std::string_view output, const CheckBlocks& blocks);
Result<std::map<CheckFigure, double>> latency_figures(std::string_view output, const CheckBlocks& blocks);
Result<std::map<CheckFigure, double>> all_core_figures(std::string_view output);
