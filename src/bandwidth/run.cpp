// vantrel-bandwidth from its command line to its exit status. Everything is
// checked and allocated before the first timed run; nothing is printed
// between the two clock readings of a run.
#include "bandwidth/run.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <unistd.h>

#include "bandwidth/cores_run.h"
#include "bandwidth/measure.h"
#include "bandwidth/options.h"
#include "bandwidth/plan.h"
#include "bandwidth/widths.h"
#include "format/bandwidth_lines.h"
#include "format/version.h"
#include "runtime/output.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/text.h"
#include "system/cpus.h"
#include "system/machine.h"
#include "system/memory.h"

namespace {

// Control runs straight down run_bandwidth, with early returns for refused options, help, version
// and an unusable width; when cores are listed, run_cores takes over the rest. The single-core
// path plans its blocks from the last-level cache or from a given list, checks the plan against
// the memory available, and allocates one source and one destination that all planned blocks
// share. For each operation on a block, a repetition count is settled first, then the rounds are
// timed, summarised and printed as one line.
constexpr const char* program_name = "vantrel-bandwidth";
constexpr std::size_t bytes_per_kb = 1024;
// Blocks start on a page, so that no block shares a page with another.
constexpr std::size_t block_alignment = 4096;
constexpr double ns_per_ms = 1e6;

// The last-level cache (data or unified) of the CPU the program runs on.
std::optional<std::uint64_t> last_level_cache_kb(const SystemRoots& roots)
{
    // sched_getcpu gives a negative number on failure; the first allowed CPU then stands in, or
    // CPU 0 when that set is empty too.
    const int running_on = sched_getcpu();
    std::uint32_t cpu = 0;
    if (running_on >= 0) {
        cpu = static_cast<std::uint32_t>(running_on);
    } else if (const CpuFacts facts = read_cpu_facts(roots); !facts.allowed.empty()) {
        cpu = *facts.allowed.begin();
    }
    return read_last_level_cache_kb(roots, cpu);
}

// The refusal of a plan that holds more memory than this process may take.
Outcome memory_shortfall(std::uint64_t megabytes, const SystemRoots& roots)
{
    const std::optional<MemoryRoom> room = tightest(memory_rooms(roots));
    // With no known limit there is nothing to compare, so the plan passes; a plan exactly as large
    // as the room passes too.
    if (!room || megabytes <= room->megabytes) {
        return std::nullopt;
    }
    std::string message
        = format("the largest copy needs %" PRIu64 " megabytes (its two blocks), more than the %" PRIu64 " megabytes ",
                 megabytes, room->megabytes)
        + room_bound_words(*room);
    return Failure{message + "; --max-mb chooses a smaller top block", usage_error_status};
}

// Memory from aligned_alloc must go back through free, not delete, so the unique_ptr needs its own
// deleter.
struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<void, FreeBlock>;

// A block of `bytes`, every page touched: the source filled with a pattern
// whose XOR the tests know, the destination with zeros.
Block touched_block(std::size_t bytes, bool pattern)
{
    // aligned_alloc takes a whole number of alignments.
    Block block(std::aligned_alloc(block_alignment, (bytes + block_alignment - 1) / block_alignment * block_alignment));
    // A failed allocation skips the writes and comes back as a null Block, which run_bandwidth has
    // to test before use.
    if (block) {
        auto* words = static_cast<std::uint64_t*>(block.get());
        // Writing the words, zeros included, makes the kernel back the pages now rather than
        // through page faults inside a timed run.
        for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i) {
            words[i] = pattern ? i : 0;
        }
    }
    return block;
}

} // namespace

int run_bandwidth(const std::vector<std::string>& words)
{
    const BandwidthOptionReading reading = read_bandwidth_options(words);
    if (!reading.refusal.empty()) {
        report_error(program_name, reading.refusal);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return usage_error_status;
    }
    const BandwidthOptions& options = reading.options;
    if (options.help) {
        start_output();
        print("%s", bandwidth_usage_text().c_str());
        // A non-zero result from finish_output becomes status 1, so that help text lost to a
        // failed write does not pass for success.
        return finish_output() == 0 ? 0 : 1;
    }
    if (options.version) {
        start_output();
        print("%s %s\n", program_name, vantrel_version);
        return finish_output() == 0 ? 0 : 1;
    }

    const std::vector<WidthLoops> usable = usable_widths();
    const Result<WidthLoops> chosen = choose_width(usable, built_widths(), options.width);
    if (!chosen.value) {
        report_error(program_name, chosen.failure.message);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return chosen.failure.exit_status;
    }
    const WidthLoops& width = *chosen.value;
    BandwidthHeader header;
    header.width = width.name;
    // Takes the first entry as the widest, so the order of the usable list matters and the list
    // must not be empty.
    header.widest = usable.front().name;
    header.instructions = width.instructions;
    header.access_bytes = width.access_bytes;
    header.note = missing_width_note();
    // Branches off before any block is allocated; the header's clock, frequency and round fields
    // are still at their defaults here.
    if (!options.cores.empty()) {
        return run_cores(options, width, header);
    }

    const SystemRoots roots;
    const std::optional<std::uint64_t> cache_kb = last_level_cache_kb(roots);
    // A list of blocks in the options replaces the derived plan, and the cache size then plays no
    // part. Otherwise the last argument tells the planner whether this width has a non-temporal
    // write loop.
    const std::vector<PlannedBlock> plan = options.read_at_kb.empty()
        ? block_plan(top_block_kb(options.max_megabytes, cache_kb), cache_kb, width.write_nontemporal != nullptr)
        : read_plan(options.read_at_kb);
    if (const Outcome shortfall = memory_shortfall(plan_megabytes(plan), roots)) {
        return reported(program_name, *shortfall);
    }
    // Both allocations are sized from the last entry alone, so a plan must be non-empty with its
    // largest block last; a larger one earlier would run past the end. A last entry of 2048 gives
    // 2097152 bytes for each.
    const std::size_t top_bytes = plan.back().block_kb * bytes_per_kb;
    const Block source = touched_block(top_bytes, true);
    const Block destination = touched_block(top_bytes, false);
    if (!source || !destination) {
        report_error(program_name,
                     format("cannot allocate two blocks of %zu bytes: %s", top_bytes, std::strerror(ENOMEM)));
        return 1;
    }

    const std::uint64_t step_ns = clock_step_ns();
    // The larger bound wins: the fixed minimum on a fine clock, a multiple of the clock's step on
    // a coarse one, so that one step stays a small part of a run.
    const std::uint64_t shortest_ns = std::max(shortest_run_ns, steps_per_run * step_ns);
    const double gigahertz = estimate_core_gigahertz();
    start_output();
    end_output_on_signals();
    header.core_gigahertz = gigahertz;
    header.clock_step_ns = step_ns;
    header.shortest_run_ms = static_cast<double>(shortest_ns) / ns_per_ms;
    header.rounds = options.rounds;
    if (!options.read_at_kb.empty()) {
        header.run = "one core, reads alone at the blocks listed";
    }
    print("%s", bandwidth_header_text(header).c_str());

    for (const PlannedBlock& block : plan) {
        const std::size_t bytes = block.block_kb * bytes_per_kb;
        for (const std::string_view operation : block.operations) {
            const BandwidthLoop loop = loop_of(width, operation);
            // Settled once per operation and block, then held for all its rounds, so that the
            // rounds move the same bytes and differ in time alone.
            const std::uint64_t passes = passes_for(loop, destination.get(), source.get(), bytes, shortest_ns);
            std::vector<std::uint64_t> elapsed;
            for (std::uint32_t round = 0; round < options.rounds; ++round) {
                // The vector may reallocate here, but only after timed_run_ns has returned its
                // reading.
                elapsed.push_back(timed_run_ns(loop, destination.get(), source.get(), bytes, passes));
            }
            // Converting first keeps the product in floating point, out of reach of integer
            // overflow. A block of 1048576 bytes, two streams counted and 10 passes give 20971520
            // bytes.
            const double counted
                = static_cast<double>(bytes) * streams_counted(operation) * static_cast<double>(passes);
            const RoundsSummary summary = summarise_rounds(counted, elapsed, step_ns);
            BandwidthLine line;
            line.operation = std::string(operation);
            line.block_kb = block.block_kb;
            line.width = width.name;
            set_rates(line, summary);
            // Needs the rate that set_rates has just filled in. The factors of 1e9 cancel: 64 GB/s
            // at 4 GHz is 16 bytes per cycle. An estimate of zero gives 0 instead of a division by
            // zero.
            line.bytes_per_cycle = gigahertz > 0 ? line.gigabytes_per_second / gigahertz : 0;
            print("%s\n", bandwidth_line_text(line).c_str());
        }
    }
    if (const int error = finish_output(); error != 0) {
        report_error(program_name, format("cannot write the output: %s", std::strerror(error)));
        return 1;
    }
    return 0;
}
