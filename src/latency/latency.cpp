// vantrel-latency's run: options, machine facts, the order of each block
// built and linked before its clock starts, the rounds, the result lines.
// It never prints between the two clock readings of a timed run.
#include "latency/latency.h"

#include <cinttypes>
#include <cstring>
#include <ctime>
#include <random>
#include <sched.h>
#include <unistd.h>

#include "format/latency_lines.h"
#include "format/version.h"
#include "latency/blocks.h"
#include "latency/chase.h"
#include "latency/measure.h"
#include "latency/options.h"
#include "latency/order.h"
#include "measure/core_clock.h"
#include "measure/monotonic.h"
#include "runtime/output.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/text.h"
#include "system/machine.h"
#include "system/memory.h"
#include "system/pages.h"

namespace {

constexpr std::string_view program_name = "vantrel-latency";

// A line size the system does not give is taken as the most common one.
constexpr std::uint32_t assumed_line_bytes = 64;
// A calibrating chase lasts at least this long, so that its pace is read
// well enough to size the rounds.
constexpr std::uint64_t calibration_ns = 2'000'000;
constexpr std::uint64_t ns_per_ms = 1'000'000;

// What the machine says that the run depends on.
struct MachineFacts {
    std::uint32_t line_bytes = assumed_line_bytes;
    std::uint32_t page_bytes = 0;
    std::uint64_t huge_page_bytes = 0; // 0: the system has no transparent huge pages
    std::string transparent_huge_pages; // always, madvise or never; empty when unread
    std::optional<std::uint64_t> last_level_cache_kb;
};

MachineFacts read_machine_facts(const SystemRoots& roots)
{
    MachineFacts facts;
    const int cpu = sched_getcpu();
    const auto this_cpu = static_cast<std::uint32_t>(cpu < 0 ? 0 : cpu);
    facts.line_bytes = read_line_bytes(roots, this_cpu).value_or(assumed_line_bytes);
    facts.page_bytes = base_page_bytes();
    facts.huge_page_bytes = read_huge_page_bytes(roots).value_or(0);
    facts.transparent_huge_pages = read_transparent_huge_pages(roots);
    facts.last_level_cache_kb = read_last_level_cache_kb(roots, this_cpu);
    return facts;
}

// Output that could not be written is a failure, as in every program here.
int finish(int status)
{
    if (const int error = finish_output(); error != 0) {
        report_error(program_name, std::string("cannot write the output: ") + std::strerror(error));
        return 1;
    }
    return status;
}

// The refusal of a largest block that the memory this process may take
// cannot hold, before anything is allocated.
Outcome memory_refusal(std::uint32_t block_kb, const std::vector<PageMode>& modes, const MachineFacts& facts)
{
    const auto room = tightest(memory_rooms(SystemRoots{}));
    if (!room) {
        return std::nullopt;
    }
    std::uint64_t needed = 0;
    for (const PageMode mode : modes) {
        needed = std::max(needed,
                          megabytes_needed(block_kb, mode == PageMode::huge, facts.huge_page_bytes, facts.line_bytes));
    }
    if (needed <= room->megabytes) {
        return std::nullopt;
    }
    std::string message
        = format("a block of %" PRIu32 " Kb needs %" PRIu64 " megabytes, more than the %" PRIu64 " megabytes ",
                 block_kb, needed, room->megabytes)
        + room_bound_words(*room);
    return Failure{message + "; --max-mb chooses a smaller largest block", usage_error_status};
}

// Chases with more steps until a run lasts calibration_ns, then gives the
// steps of a round of `target_ns` at that pace.
std::uint32_t calibrated_steps(void*& at, std::uint32_t first_steps, std::uint64_t target_ns)
{
    std::uint32_t steps = first_steps;
    for (;;) {
        const TimedRun run = timed_chase(at, steps);
        const std::uint64_t loads = std::uint64_t{steps} * chase_step_loads;
        if (run.elapsed_ns >= calibration_ns || loads >= most_loads) {
            return steps_for(loads, run.elapsed_ns, target_ns);
        }
        steps = steps_holding(loads * 2);
    }
}

struct RunPlan {
    std::uint64_t seed = 0;
    std::optional<std::uint64_t> loads;
    std::uint32_t rounds = 0;
    std::uint64_t resolution_ns = 0;
    double core_clock_ghz = 0;
};

// One block in one mode: mapped, linked in its order, chased once round
// the whole cycle (which brings it into the caches and its pages into the
// translation buffers), calibrated, then timed round by round.
Result<LatencyRow> measure_block(PageMode mode, std::uint32_t block_kb, const MachineFacts& facts, const RunPlan& plan)
{
    const std::size_t block_bytes = std::size_t{block_kb} * 1024;
    const Result<MappedBlock> mapped = map_block(block_bytes, mode, facts.huge_page_bytes);
    if (!mapped.value) {
        return {std::nullopt,
                Failure{format("cannot map a block of %" PRIu32 " Kb: %s", block_kb, mapped.failure.message.c_str())}};
    }
    const MappedBlock& block = *mapped.value;
    const auto lines = static_cast<std::uint32_t>(block_bytes / facts.line_bytes);
    const LineOrder order = mode == PageMode::page_ordered ? LineOrder::page_ordered : LineOrder::random;
    const std::vector<std::uint32_t> visits = line_order(order, lines, facts.page_bytes / facts.line_bytes, plan.seed);
    link_lines(block.block, visits, facts.line_bytes);

    void* at = static_cast<unsigned char*>(block.block) + std::size_t{visits[0]} * facts.line_bytes;
    const std::uint32_t cycle_steps = steps_holding(lines);
    std::uint32_t steps = 0;
    if (plan.loads) {
        (void)timed_chase(at, cycle_steps);
        steps = steps_holding(*plan.loads);
    } else {
        const std::uint64_t target_ns = std::max<std::uint64_t>(std::uint64_t{round_target_ms} * ns_per_ms,
                                                                shortest_round_ns(plan.resolution_ns));
        steps = calibrated_steps(at, cycle_steps, target_ns);
    }
    std::vector<double> ns_per_load;
    const std::uint64_t loads = std::uint64_t{steps} * chase_step_loads;
    for (std::uint32_t round = 0; round < plan.rounds; ++round) {
        const TimedRun run = timed_chase(at, steps);
        ns_per_load.push_back(static_cast<double>(run.elapsed_ns) / static_cast<double>(loads));
    }
    LatencyRow row = block_row(mode, block_kb, ns_per_load, loads, plan.resolution_ns, plan.core_clock_ghz);
    if (mode == PageMode::huge) {
        row.huge_percent = huge_page_percent(block).value_or(0);
    }
    unmap_block(block);
    return {row, {}};
}

std::uint64_t new_seed()
{
    std::random_device device;
    const std::uint64_t drawn = (std::uint64_t{device()} << 32U) ^ device();
    return drawn ^ static_cast<std::uint64_t>(std::time(nullptr));
}

} // namespace

int run_latency(int count, const char* const words[])
{
    // On a terminal each line shows when it is complete; into a file or a
    // pipe, lines are held and written at the end. Ctrl-C, SIGTERM or SIGHUP
    // still leaves every complete line.
    start_output();
    end_output_on_signals();

    const LatencyOptionReading reading = read_latency_options(std::vector<std::string>(words, words + count));
    if (reading.failure) {
        report_error(program_name, reading.failure->message);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return finish(reading.failure->exit_status);
    }
    const LatencyOptions& options = reading.options;
    if (options.help) {
        print("%s", latency_usage().c_str());
        return finish(0);
    }
    if (options.version) {
        print("%s %s\n", program_name.data(), vantrel_version);
        return finish(0);
    }

    const MachineFacts facts = read_machine_facts(SystemRoots{});
    const std::vector<PageMode> modes = chosen_modes(options);
    const std::vector<std::uint32_t> blocks_kb = options.block_kb
        ? std::vector<std::uint32_t>{*options.block_kb}
        : block_sizes_kb(options.max_mb.value_or(default_max_mb(facts.last_level_cache_kb)));
    if (const Outcome refused = memory_refusal(blocks_kb.back(), modes, facts)) {
        return finish(reported(program_name, *refused));
    }
    if (options.modes[static_cast<std::size_t>(PageMode::huge)]) {
        // Said once, before the run: each huge line then shows 0 %.
        if (facts.huge_page_bytes == 0) {
            report_error(program_name, "the system has no transparent huge pages: huge mode gets base pages");
        } else if (facts.transparent_huge_pages == "never") {
            report_error(program_name, "transparent huge pages are set to never: huge mode gets base pages");
        }
    }

    RunPlan plan;
    plan.seed = options.seed.value_or(new_seed());
    plan.loads = options.loads;
    plan.rounds = options.rounds;
    plan.resolution_ns = clock_resolution_ns();
    plan.core_clock_ghz = estimate_core_gigahertz();

    print("%s\n\n", latency_banner_line(vantrel_version).c_str());
    LatencyHeader header;
    header.seed = plan.seed;
    header.line_bytes = facts.line_bytes;
    header.page_bytes = facts.page_bytes;
    header.clock_resolution_ns = plan.resolution_ns;
    header.core_clock_ghz = plan.core_clock_ghz;
    header.rounds = plan.rounds;
    for (const std::string& line : latency_header_lines(header)) {
        print("%s\n", line.c_str());
    }
    for (const PageMode mode : modes) {
        print("\n");
        for (const std::uint32_t block_kb : blocks_kb) {
            const Result<LatencyRow> row = measure_block(mode, block_kb, facts, plan);
            if (!row.value) {
                return finish(reported(program_name, row.failure));
            }
            print("%s\n", latency_line(*row.value).c_str());
        }
    }
    return finish(0);
}
