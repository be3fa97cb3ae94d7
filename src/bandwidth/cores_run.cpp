// vantrel-bandwidth --cores: the CPUs chosen, the memory checked, then for
// each level and thread count the pinned threads' rounds and their lines.
// Lines are printed between rounds, while every thread waits, never while
// one is timed.
#include "bandwidth/cores_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>

#include "bandwidth/block_room.h"
#include "bandwidth/measure.h"
#include "bandwidth/plan.h"
#include "bandwidth/scaling.h"
#include "bandwidth/threads.h"
#include "bandwidth/widths.h"
#include "format/cores_lines.h"
#include "runtime/output.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/text.h"
#include "system/machine.h"
#include "system/memory.h"
#include "system/page_nodes.h"
#include "system/pages.h"
#include "system/topology.h"

namespace {

constexpr const char* program_name = "vantrel-bandwidth";
constexpr std::uint64_t bytes_per_kb = 1024;
constexpr std::uint64_t kb_per_megabyte = 1024;
constexpr double ns_per_ms = 1e6;
// Each thread holds a source and a destination block of its working set.
constexpr std::uint64_t blocks_per_thread = 2;
// Once a round lasts this fraction of the shortest run, the passes are
// scaled to it; below, doubled.
constexpr std::uint64_t scale_from_fraction = 8;
constexpr double scaling_margin = 1.1;

// Where the reads' folded loads go once every clock has stopped.
volatile std::uint64_t folded_sink = 0;

// One thread's blocks, and where their pages lie once touched.
struct ThreadBlocks {
    void* source = nullptr;
    void* destination = nullptr;
    std::uint64_t pages = 0;
    std::uint64_t pages_on_own_node = 0;
    bool placement_unknown = false;
};

// A block of whole pages, page-aligned, so that binding it to a node
// binds nothing else.
void* page_block(std::size_t bytes)
{
    const std::size_t page = base_page_bytes();
    return std::aligned_alloc(page, (bytes + page - 1) / page * page);
}

// Gives the blocks back; what was learnt of their pages stays.
void free_blocks(ThreadBlocks& blocks)
{
    std::free(blocks.source);
    std::free(blocks.destination);
    blocks.source = nullptr;
    blocks.destination = nullptr;
}

// Takes and first-touches a thread's blocks on the thread itself (after
// binding them to `bind_node`, when there is one): the source holds each
// word's index, the destination zeros. Then asks where their pages lie.
Outcome prepare_blocks(ThreadBlocks& blocks, std::size_t bytes, std::optional<std::uint32_t> bind_node,
                       std::uint32_t own_node, bool one_memory_node)
{
    blocks.source = page_block(bytes);
    blocks.destination = page_block(bytes);
    if (blocks.source == nullptr || blocks.destination == nullptr) {
        free_blocks(blocks);
        return Failure{
            format("cannot allocate two blocks of %zu bytes for a thread: %s", bytes, std::strerror(ENOMEM))};
    }
    if (bind_node) {
        for (void* block : {blocks.source, blocks.destination}) {
            if (Outcome failure = bind_to_node(block, bytes, *bind_node)) {
                free_blocks(blocks);
                return failure;
            }
        }
    }
    auto* source = static_cast<std::uint64_t*>(blocks.source);
    auto* destination = static_cast<std::uint64_t*>(blocks.destination);
    for (std::size_t word = 0; word < bytes / sizeof(std::uint64_t); ++word) {
        source[word] = word;
        destination[word] = 0;
    }
    const std::uint32_t wanted = bind_node.value_or(own_node);
    for (const void* block : {blocks.source, blocks.destination}) {
        const Result<PageNodes> nodes = page_nodes(block, bytes);
        if (!nodes.value) {
            free_blocks(blocks);
            return nodes.failure;
        }
        std::uint64_t pages = nodes.value->pages_absent;
        for (const auto& [node, count] : nodes.value->pages_on_node) {
            pages += count;
        }
        const auto own = nodes.value->pages_on_node.find(wanted);
        const std::uint64_t on_own = own == nodes.value->pages_on_node.end() ? 0 : own->second;
        // A machine of one node holds every page on it, whether or not the
        // system can be asked.
        const bool unknown = nodes.value->unsupported && !one_memory_node;
        const std::uint64_t page = base_page_bytes();
        const std::uint64_t block_pages = (bytes + page - 1) / page;
        blocks.pages += nodes.value->unsupported ? block_pages : pages;
        blocks.pages_on_own_node += nodes.value->unsupported ? (unknown ? 0 : block_pages) : on_own;
        blocks.placement_unknown = blocks.placement_unknown || unknown;
    }
    return std::nullopt;
}

// What every measurement of a run shares.
struct Timing {
    std::uint32_t rounds = 0;
    std::uint64_t shortest_ns = 0;
    std::uint64_t step_ns = 0;
    const char* width = nullptr;
};

// One operation on every thread's blocks: the passes that make a round
// last the shortest run, then the rounds; the aggregate and each thread's
// own rate, their medians over the rounds.
CoresLine measure(const RunRound& run_round, const std::vector<ThreadBlocks>& blocks, BandwidthLoop loop,
                  std::string_view operation, std::uint64_t block_kb, const Timing& timing)
{
    const std::uint64_t block_bytes = block_kb * bytes_per_kb;
    const std::uint64_t streams = streams_counted(operation);
    const auto pass_of = [&blocks, loop, block_bytes, streams](std::uint64_t passes) -> PassThread {
        return [&blocks, loop, block_bytes, streams, passes](std::uint32_t thread) {
            const ThreadBlocks& own = blocks[thread];
            return PassDone{block_bytes * streams * passes, loop(own.destination, own.source, block_bytes, passes)};
        };
    };
    // Calibrated on the threads' own times, the shortest of them: a thread
    // the system let start late lengthens a round, not the passes.
    const auto shortest_pass_ns = [](const ThreadRound& round) {
        std::uint64_t shortest = UINT64_MAX;
        for (const ThreadPass& pass : round.passes) {
            shortest = std::min(shortest, pass_ns(pass));
        }
        return std::max<std::uint64_t>(shortest, 1);
    };
    std::uint64_t passes = 1;
    for (;;) {
        const std::uint64_t span = shortest_pass_ns(run_round(pass_of(passes)));
        if (span >= timing.shortest_ns) {
            break;
        }
        if (span >= timing.shortest_ns / scale_from_fraction) {
            const double scaled = static_cast<double>(passes) * scaling_margin * static_cast<double>(timing.shortest_ns)
                / static_cast<double>(span);
            passes = std::max(passes + 1, static_cast<std::uint64_t>(scaled));
            break;
        }
        passes *= 2;
    }

    const auto threads = static_cast<std::uint32_t>(blocks.size());
    const PassThread pass = pass_of(passes);
    std::vector<std::uint64_t> spans;
    std::vector<std::vector<std::uint64_t>> own_ns(threads);
    for (std::uint32_t round = 0; round < timing.rounds; ++round) {
        const ThreadRound done = run_round(pass);
        spans.push_back(round_span_ns(done));
        for (std::uint32_t thread = 0; thread < threads; ++thread) {
            own_ns[thread].push_back(pass_ns(done.passes[thread]));
            folded_sink = folded_sink ^ done.passes[thread].folded;
        }
    }
    const double thread_bytes = static_cast<double>(block_bytes * streams * passes);
    const RoundsSummary all = summarise_rounds(thread_bytes * threads, spans, timing.step_ns);
    std::vector<double> thread_rates;
    thread_rates.reserve(own_ns.size());
    for (const std::vector<std::uint64_t>& elapsed : own_ns) {
        thread_rates.push_back(summarise_rounds(thread_bytes, elapsed, timing.step_ns).median_bytes_per_second
                               / bytes_per_gigabyte);
    }
    const ThreadSpread spread = thread_spread(thread_rates);

    CoresLine line;
    line.threads = threads;
    line.operation = std::string(operation);
    line.block_kb = block_kb;
    line.width = timing.width;
    set_rates(line, all);
    line.slowest_thread_gigabytes_per_second = spread.slowest;
    line.fastest_thread_gigabytes_per_second = spread.fastest;
    line.fairness_percent = spread.spread_percent;
    return line;
}

// The pages of a level's blocks, over all its runs.
struct PageCount {
    std::uint64_t pages = 0;
    std::uint64_t on_own_node = 0;
    bool unknown = false;
};

// One run of pinned threads on `cpus`, each with blocks of `working_kb`
// (bound to `bind_node` when there is one), measuring each of
// `operations`; each line handed to `each_line` as it comes.
template <typename EachLine>
Outcome run_threads(const std::vector<std::uint32_t>& cpus, const Topology& topology, std::uint64_t working_kb,
                    std::optional<std::uint32_t> bind_node, const std::vector<std::string_view>& operations,
                    const WidthLoops& width, const Timing& timing, PageCount& page_count, EachLine each_line)
{
    std::vector<ThreadBlocks> blocks(cpus.size());
    const std::size_t bytes = working_kb * bytes_per_kb;
    const bool one_memory_node = topology.memory_nodes.size() <= 1;
    const PrepareThread prepare = [&](std::uint32_t thread) {
        const std::vector<std::uint32_t> node = nodes_of(topology, {cpus[thread]});
        return prepare_blocks(blocks[thread], bytes, bind_node, node.empty() ? 0 : node.front(), one_memory_node);
    };
    const DriveRounds drive = [&](const RunRound& run_round) -> Outcome {
        for (const std::string_view operation : operations) {
            each_line(measure(run_round, blocks, loop_of(width, operation), operation,
                              block_kb_for(working_kb, operation), timing));
        }
        return std::nullopt;
    };
    const FinishThread finish = [&](std::uint32_t thread) { free_blocks(blocks[thread]); };
    Outcome failure = run_pinned_threads(cpus, prepare, drive, finish);
    for (const ThreadBlocks& own : blocks) {
        page_count.pages += own.pages;
        page_count.on_own_node += own.pages_on_own_node;
        page_count.unknown = page_count.unknown || own.placement_unknown;
    }
    return failure;
}

std::vector<std::uint32_t> first_of(const std::vector<std::uint32_t>& cpus, std::uint32_t count)
{
    return {cpus.begin(), cpus.begin() + count};
}

// What the chosen CPUs span, for the header.
CoresHeader header_of(const Topology& topology, const std::vector<std::uint32_t>& chosen)
{
    std::set<std::uint32_t> cores;
    std::set<std::uint32_t> domains;
    for (const CpuPlace& place : topology.cpus) {
        if (std::find(chosen.begin(), chosen.end(), place.cpu) != chosen.end()) {
            cores.insert(place.core);
            domains.insert(place.cache_domain);
        }
    }
    return {chosen, static_cast<std::uint32_t>(cores.size()),
            static_cast<std::uint32_t>(nodes_of(topology, chosen).size()), static_cast<std::uint32_t>(domains.size())};
}

// Every last-level cache of the machine together, in Kb: the size of one
// times the domains the usable CPUs lie in.
std::uint64_t every_last_level_cache_kb(const std::vector<CacheShare>& shares, const Topology& topology)
{
    if (shares.empty()) {
        return assumed_last_level_cache_kb;
    }
    std::set<std::uint32_t> domains;
    for (const CpuPlace& place : topology.cpus) {
        domains.insert(place.cache_domain);
    }
    return shares.back().size_kb * std::max<std::size_t>(domains.size(), 1);
}

int failed(const Failure& failure)
{
    finish_output();
    return reported(program_name, failure);
}

} // namespace

int run_cores(const BandwidthOptions& options, const WidthLoops& width, BandwidthHeader header)
{
    const SystemRoots roots;
    const Topology topology = read_topology(roots);
    const Result<std::vector<std::uint32_t>> choice = cores_choice(options.cores, topology);
    if (!choice.value) {
        report_error(program_name, choice.failure.message);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return choice.failure.exit_status;
    }
    const std::vector<std::uint32_t>& chosen = *choice.value;
    const CoresHeader spanned = header_of(topology, chosen);
    const std::vector<std::uint32_t> counts
        = scaling_counts(static_cast<std::uint32_t>(chosen.size()), spanned.physical_cores);
    const std::vector<CacheShare> shares = cache_shares(read_cpu_caches(roots, chosen.front()), topology, chosen);
    const std::vector<ScalingLevel> cache_runs = cache_levels(shares);
    const std::uint64_t caches_kb = every_last_level_cache_kb(shares, topology);
    const std::uint64_t last_level_kb = shares.empty() ? assumed_last_level_cache_kb : shares.back().size_kb;
    const std::optional<MemoryRoom> room = tightest(memory_rooms(roots));
    const std::optional<std::uint64_t> room_kb = room ? std::optional(room->megabytes * kb_per_megabyte) : std::nullopt;
    // Each thread's working set in main memory: --max-mb shared out among
    // the threads, else four times every last-level cache together and
    // four times one of them each.
    const auto memory_kb = [&](std::uint32_t threads) {
        if (options.max_megabytes == 0) {
            return memory_working_set_kb(caches_kb, last_level_kb, threads, blocks_per_thread, room_kb);
        }
        const std::uint64_t total_kb = std::uint64_t{options.max_megabytes} * kb_per_megabyte;
        return std::max<std::uint64_t>((total_kb + threads - 1) / threads, 1);
    };

    // Refused before anything runs: threads whose blocks together exceed
    // the memory allowed, at any count of the scaling run or the matrix.
    const std::vector<NodeCell> matrix = node_matrix(topology, chosen);
    const bool several_nodes = matrix.size() > 1;
    std::set<std::uint32_t> thread_counts(counts.begin(), counts.end());
    for (const NodeCell& cell : several_nodes ? matrix : std::vector<NodeCell>{}) {
        thread_counts.insert(static_cast<std::uint32_t>(cell.cpus.size()));
    }
    for (const std::uint32_t threads : thread_counts) {
        std::uint64_t working_kb = memory_kb(threads);
        for (const ScalingLevel& level : cache_runs) {
            working_kb = std::max(working_kb, level.working_set_kb);
        }
        if (const Outcome shortfall
            = threads_memory_shortfall(threads, blocks_per_thread * working_kb * bytes_per_kb, room)) {
            return reported(program_name, *shortfall);
        }
    }

    Timing timing;
    timing.rounds = options.rounds;
    timing.step_ns = clock_step_ns();
    timing.shortest_ns = std::max(shortest_run_ns, steps_per_run * timing.step_ns);
    timing.width = width.name;
    header.core_gigahertz = estimate_core_gigahertz();
    header.clock_step_ns = timing.step_ns;
    header.shortest_run_ms = static_cast<double>(timing.shortest_ns) / ns_per_ms;
    header.rounds = options.rounds;
    header.run = "pinned threads at once, 1, 2, 4, ... of them, at each cache level and in main memory";
    start_output();
    end_output_on_signals();
    print("%s%s", bandwidth_header_text(header).c_str(), cores_header_text(spanned).c_str());

    std::vector<std::string_view> cache_operations(std::begin(bandwidth_operations),
                                                   std::begin(bandwidth_operations) + 3);
    std::vector<std::string_view> memory_operations = cache_operations;
    if (width.write_nontemporal != nullptr && width.copy_nontemporal != nullptr) {
        memory_operations.push_back(bandwidth_operations[3]);
        memory_operations.push_back(bandwidth_operations[4]);
    }
    std::vector<ScalingLevel> levels = cache_runs;
    levels.push_back({"memory", 0});
    for (const ScalingLevel& level : levels) {
        const bool memory = level.name == "memory";
        const std::vector<std::string_view>& operations = memory ? memory_operations : cache_operations;
        std::vector<std::vector<CoresLine>> by_operation(operations.size());
        PageCount page_count;
        for (const std::uint32_t threads : counts) {
            std::size_t operation = 0;
            const Outcome failure
                = run_threads(first_of(chosen, threads), topology, memory ? memory_kb(threads) : level.working_set_kb,
                              std::nullopt, operations, width, timing, page_count, [&](CoresLine line) {
                                  line.level = level.name;
                                  print("%s\n", cores_line_text(line).c_str());
                                  by_operation[operation++].push_back(line);
                              });
            if (failure) {
                return failed(*failure);
            }
        }
        if (memory) {
            print("%s",
                  pages_header_text(page_count.unknown ? std::nullopt : std::optional(page_count.on_own_node),
                                    page_count.pages)
                      .c_str());
        }
        for (std::size_t operation = 0; operation < operations.size(); ++operation) {
            const std::vector<CoresLine>& lines = by_operation[operation];
            std::vector<double> aggregates;
            aggregates.reserve(lines.size());
            for (const CoresLine& line : lines) {
                aggregates.push_back(line.gigabytes_per_second);
            }
            const std::optional<std::size_t> saturated = saturation_index(aggregates);
            if (!saturated) {
                continue;
            }
            const auto largest
                = static_cast<std::size_t>(std::max_element(aggregates.begin(), aggregates.end()) - aggregates.begin());
            print("%s\n",
                  saturation_line_text({level.name, std::string(operations[operation]), lines[*saturated].threads,
                                        lines[*saturated].gigabytes_per_second, lines[largest].threads,
                                        lines[largest].gigabytes_per_second})
                      .c_str());
        }
    }

    // Threads of each node reading memory placed on each node, the node
    // matrix, where there is more than one node.
    if (several_nodes) {
        PageCount page_count;
        for (const NodeCell& cell : matrix) {
            const auto threads = static_cast<std::uint32_t>(cell.cpus.size());
            const Outcome failure
                = run_threads(cell.cpus, topology, memory_kb(threads), cell.memory_node, {bandwidth_operations[0]},
                              width, timing, page_count, [&](CoresLine line) {
                                  line.level = "memory";
                                  line.matrix = true;
                                  line.cpu_node = cell.cpu_node;
                                  line.memory_node = cell.memory_node;
                                  print("%s\n", cores_line_text(line).c_str());
                              });
            if (failure) {
                return failed(*failure);
            }
        }
    }
    if (const int error = finish_output(); error != 0) {
        report_error(program_name, format("cannot write the output: %s", std::strerror(error)));
        return 1;
    }
    return 0;
}
