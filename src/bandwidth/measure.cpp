// Timing one operation on one block, and the core clock. Between the two
// clock readings of a run there is the loop's call and nothing else.
#include "bandwidth/measure.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

// Where a read's XOR goes after the clock stops, so that no load is dropped.
volatile std::uint64_t loop_sink = 0;

// The chain's key, unknown to the compiler, so that no addition is folded.
volatile std::uint64_t chain_key = 0x9e37'79b9'7f4a'7c15;

constexpr std::uint64_t ns_per_second = 1'000'000'000;
constexpr int step_readings = 1000;

// Each link is an XOR and an addition, each waiting for the one before:
// two core cycles on every core this program runs on.
constexpr double cycles_per_link = 2;
constexpr std::size_t links_per_iteration = 32;
constexpr std::uint64_t chain_iterations = 200'000;
constexpr int chain_runs = 5;

[[gnu::noinline]] std::uint64_t addition_chain(std::uint64_t value, std::uint64_t key, std::uint64_t iterations)
{
    for (std::uint64_t i = 0; i < iterations; ++i) {
        [&]<std::size_t... k>(std::index_sequence<k...>)
        {
            ((static_cast<void>(k), value += value ^ key), ...);
        }
        (std::make_index_sequence<links_per_iteration>{});
    }
    return value;
}

} // namespace

std::uint64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * ns_per_second + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t clock_step_ns()
{
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    const std::uint64_t stated = static_cast<std::uint64_t>(resolution.tv_sec) * ns_per_second
        + static_cast<std::uint64_t>(resolution.tv_nsec);
    std::uint64_t smallest = 0;
    std::uint64_t last = monotonic_ns();
    for (int i = 0; i < step_readings; ++i) {
        const std::uint64_t now = monotonic_ns();
        if (now != last && (smallest == 0 || now - last < smallest)) {
            smallest = now - last;
        }
        last = now;
    }
    return std::max({smallest, stated, std::uint64_t{1}});
}

std::uint64_t timed_run_ns(BandwidthLoop loop, void* destination, const void* source, std::uint64_t block_bytes,
                           std::uint64_t passes)
{
    const std::uint64_t start = monotonic_ns();
    const std::uint64_t folded = loop(destination, source, block_bytes, passes);
    const std::uint64_t end = monotonic_ns();
    loop_sink = folded;
    return end - start;
}

std::uint64_t passes_for(BandwidthLoop loop, void* destination, const void* source, std::uint64_t block_bytes,
                         std::uint64_t shortest_ns)
{
    std::uint64_t passes = 1;
    for (;;) {
        const std::uint64_t elapsed = timed_run_ns(loop, destination, source, block_bytes, passes);
        if (elapsed >= shortest_ns) {
            return passes;
        }
        // Scaled to the target with a tenth to spare once a run is long
        // enough to scale from; doubled until then.
        if (elapsed >= shortest_ns / 8) {
            const double scaled
                = static_cast<double>(passes) * 1.1 * static_cast<double>(shortest_ns) / static_cast<double>(elapsed);
            return std::max(passes + 1, static_cast<std::uint64_t>(scaled));
        }
        passes *= 2;
    }
}

RoundsSummary summarise_rounds(double bytes_per_run, std::vector<std::uint64_t> elapsed_ns, std::uint64_t step_ns)
{
    RoundsSummary summary;
    if (elapsed_ns.empty()) {
        return summary;
    }
    std::sort(elapsed_ns.begin(), elapsed_ns.end());
    const std::size_t count = elapsed_ns.size();
    const auto middle = [&](double shift) {
        const auto rate = [&](std::uint64_t ns) {
            const double seconds = (static_cast<double>(ns) + shift) / static_cast<double>(ns_per_second);
            return seconds > 0 ? bytes_per_run / seconds : 0.0;
        };
        if (count % 2 == 1) {
            return rate(elapsed_ns[count / 2]);
        }
        return (rate(elapsed_ns[count / 2 - 1]) + rate(elapsed_ns[count / 2])) / 2;
    };
    const double step = static_cast<double>(step_ns);
    summary.median_bytes_per_second = middle(0);
    summary.lowest_bytes_per_second = middle(step);
    summary.highest_bytes_per_second = middle(-step);
    const double fastest = bytes_per_run / (static_cast<double>(elapsed_ns.front()) / ns_per_second);
    const double slowest = bytes_per_run / (static_cast<double>(elapsed_ns.back()) / ns_per_second);
    summary.spread_percent
        = summary.median_bytes_per_second > 0 ? 100 * (fastest - slowest) / summary.median_bytes_per_second : 0;
    return summary;
}

double estimate_core_gigahertz()
{
    std::uint64_t best_ns = 0;
    std::uint64_t value = 1;
    for (int run = 0; run < chain_runs; ++run) {
        const std::uint64_t start = monotonic_ns();
        value = addition_chain(value, chain_key, chain_iterations);
        const std::uint64_t end = monotonic_ns();
        if (best_ns == 0 || end - start < best_ns) {
            best_ns = end - start;
        }
    }
    loop_sink = value;
    const double cycles = cycles_per_link * links_per_iteration * static_cast<double>(chain_iterations);
    return best_ns == 0 ? 0 : cycles / static_cast<double>(best_ns);
}
