// The check's blocks from the caches, the three runs' arguments, and each
// figure found in the output lines through the programs' own format modules.
#include "record/check_plan.h"

#include <algorithm>

#include "format/bandwidth_lines.h"
#include "format/cores_lines.h"
#include "format/latency_lines.h"
#include "support/text.h"

namespace {

constexpr std::uint64_t kb_per_mb = 1024;
// Main memory is reached at four times the last-level cache, as the
// bandwidth and latency programs reach it by default.
constexpr std::uint64_t memory_per_last_level = 4;
// One core reads half a private cache, leaving room for what else the
// core touches. In the shared L3 it reads twice the level below, which a
// sweep spills from that level before coming round again, and at most a
// quarter of the L3: other cores, and on a virtual machine its neighbours,
// take their part of it, and the smaller the block the less their load
// moves the figure (over 40 samples on a virtual machine, one core's reads
// of 8 Mb in a 32 Mb L3 fell 18 % below their median, once 55 %, and those
// of 2 Mb at most 3 %).
constexpr std::uint64_t private_cache_share = 2;
constexpr std::uint64_t shared_cache_share = 4;
constexpr std::uint64_t shared_cache_multiple_of_below = 2;

constexpr std::string_view bandwidth_program = "vantrel-bandwidth";
constexpr std::string_view latency_program = "vantrel-latency";

// The largest power of two not above `kb`; 0 for 0.
std::uint64_t power_of_two_at_most(std::uint64_t kb)
{
    std::uint64_t power = 1;
    while (kb != 0 && power <= kb / 2) {
        power *= 2;
    }
    return kb == 0 ? 0 : power;
}

std::uint64_t power_of_two_at_least(std::uint64_t kb)
{
    std::uint64_t power = 1;
    while (power < kb) {
        power *= 2;
    }
    return power;
}

std::optional<std::uint64_t> cache_kb(const std::vector<Cache>& caches, std::uint32_t level)
{
    for (const Cache& cache : caches) {
        if (cache.level == level && cache.type != CacheType::instruction && cache.size_kb != 0) {
            return cache.size_kb;
        }
    }
    return std::nullopt;
}

// `share` of the cache's size when that lies beyond `below_kb`.
std::optional<std::uint64_t> block_in(std::optional<std::uint64_t> cache, std::uint64_t share, std::uint64_t below_kb)
{
    if (!cache) {
        return std::nullopt;
    }
    const std::uint64_t block = power_of_two_at_most(*cache / share);
    return block > below_kb ? std::optional(block) : std::nullopt;
}

std::string block_text(std::uint64_t kb)
{
    return format("%llu Kb", static_cast<unsigned long long>(kb));
}

Failure output_failure(std::string_view program, const std::string& what)
{
    return {format("%.*s's output has no %s", static_cast<int>(program.size()), program.data(), what.c_str()), 2};
}

} // namespace

std::optional<CheckBlocks> check_blocks(const std::vector<Cache>& caches)
{
    const std::optional<std::uint64_t> l1d = cache_kb(caches, 1);
    const std::optional<std::uint64_t> l2 = cache_kb(caches, 2);
    const std::optional<std::uint64_t> l3 = cache_kb(caches, 3);
    std::uint64_t last_level_kb = 0;
    for (const Cache& cache : caches) {
        if (cache.type != CacheType::instruction) {
            last_level_kb = std::max(last_level_kb, cache.size_kb);
        }
    }
    if (last_level_kb == 0) {
        return std::nullopt;
    }
    CheckBlocks blocks;
    blocks.l1d_kb = block_in(l1d, private_cache_share, 0);
    blocks.l2_kb = block_in(l2, private_cache_share, l1d.value_or(0));
    const std::uint64_t below_l3_kb = std::max(l1d.value_or(0), l2.value_or(0));
    blocks.l3_kb = block_in(l3, shared_cache_share, below_l3_kb);
    if (blocks.l3_kb && below_l3_kb != 0) {
        blocks.l3_kb = std::min(*blocks.l3_kb, power_of_two_at_least(shared_cache_multiple_of_below * below_l3_kb));
    }
    blocks.memory_kb = std::max(kb_per_mb, power_of_two_at_least(memory_per_last_level * last_level_kb));
    return blocks;
}

std::vector<std::string> one_core_bandwidth_arguments(const CheckBlocks& blocks)
{
    return {"--max-mb", std::to_string(blocks.memory_kb / kb_per_mb), "--rounds", std::to_string(check_rounds)};
}

std::vector<std::string> latency_arguments(const CheckBlocks& blocks)
{
    return {"--block-kb", std::to_string(blocks.memory_kb), "--rounds", std::to_string(check_rounds)};
}

std::vector<std::string> all_core_bandwidth_arguments()
{
    return {"--cores", "all", "--rounds", std::to_string(all_core_rounds)};
}

PlanRun run_of(CheckFigure figure)
{
    switch (figure) {
    case CheckFigure::memory_latency: return PlanRun::latency;
    case CheckFigure::all_core_memory_read:
    case CheckFigure::all_core_memory_write: return PlanRun::all_core_bandwidth;
    case CheckFigure::l1d_read:
    case CheckFigure::l2_read:
    case CheckFigure::l3_read:
    case CheckFigure::memory_read: break;
    }
    return PlanRun::one_core_bandwidth;
}

std::vector<PlanRun> runs_again(const std::vector<CheckFigure>& slow)
{
    std::vector<PlanRun> runs;
    for (const PlanRun run : {PlanRun::latency, PlanRun::one_core_bandwidth, PlanRun::all_core_bandwidth}) {
        if (std::any_of(slow.begin(), slow.end(), [&](CheckFigure figure) { return run_of(figure) == run; })) {
            runs.push_back(run);
        }
    }
    return runs;
}

std::map<CheckFigure, double> better_figures(const std::map<CheckFigure, double>& first,
                                             const std::map<CheckFigure, double>& second)
{
    std::map<CheckFigure, double> better = first;
    for (const auto& [figure, value] : second) {
        const auto [found, added] = better.emplace(figure, value);
        if (!added) {
            found->second = figure_facts(figure).higher_is_slower ? std::min(found->second, value)
                                                                  : std::max(found->second, value);
        }
    }
    return better;
}

Result<std::map<CheckFigure, double>> one_core_figures(std::string_view output, const CheckBlocks& blocks)
{
    std::map<std::uint64_t, double> reads; // by block
    for_each_line(output, [&](std::string_view line) {
        if (const std::optional<BandwidthLine> read = read_bandwidth_line(line); read && read->operation == "read") {
            reads[read->block_kb] = read->gigabytes_per_second;
        }
    });
    std::map<CheckFigure, double> figures;
    const std::pair<CheckFigure, std::optional<std::uint64_t>> wanted[] = {
        {CheckFigure::l1d_read, blocks.l1d_kb},
        {CheckFigure::l2_read, blocks.l2_kb},
        {CheckFigure::l3_read, blocks.l3_kb},
        {CheckFigure::memory_read, blocks.memory_kb},
    };
    for (const auto& [figure, block] : wanted) {
        if (!block) {
            continue;
        }
        const auto found = reads.find(*block);
        if (found == reads.end()) {
            return {std::nullopt,
                    output_failure(bandwidth_program, format("read line of %s", block_text(*block).c_str()))};
        }
        figures[figure] = found->second;
    }
    return {figures, {}};
}

Result<std::map<CheckFigure, double>> latency_figures(std::string_view output, const CheckBlocks& blocks)
{
    const std::optional<LatencyOutput> read = read_latency_output(output);
    if (read) {
        for (const LatencyRow& row : read->rows) {
            if (row.mode == PageMode::base && row.block_kb == blocks.memory_kb) {
                return {std::map<CheckFigure, double>{{CheckFigure::memory_latency, row.ns_per_load}}, {}};
            }
        }
    }
    return {std::nullopt,
            output_failure(latency_program, format("base-page line of %s", block_text(blocks.memory_kb).c_str()))};
}

Result<std::map<CheckFigure, double>> all_core_figures(std::string_view output)
{
    std::vector<CoresLine> memory_lines;
    std::uint32_t most_threads = 0;
    for_each_line(output, [&](std::string_view line) {
        if (const std::optional<CoresLine> read = read_cores_line(line);
            read && !read->matrix && read->level == "memory") {
            most_threads = std::max(most_threads, read->threads);
            memory_lines.push_back(*read);
        }
    });
    std::map<CheckFigure, double> figures;
    for (const CoresLine& line : memory_lines) {
        if (line.threads != most_threads) {
            continue;
        }
        if (line.operation == "read") {
            figures[CheckFigure::all_core_memory_read] = line.gigabytes_per_second;
        } else if (line.operation == "write") {
            figures[CheckFigure::all_core_memory_write] = line.gigabytes_per_second;
        }
    }
    if (figures.size() != 2) {
        return {std::nullopt, output_failure(bandwidth_program, "memory read and write lines on every core")};
    }
    return {figures, {}};
}
