// Timing one operation on one block and summing up its rounds. Between the
// two clock readings of a run there is the loop's call and nothing else.
#include "bandwidth/measure.h"

#include <algorithm>

#include "measure/rounds.h"

namespace {

// Where a read's XOR goes after the clock stops, so that no load is dropped.
volatile std::uint64_t loop_sink = 0;

// Successive readings taken to find the clock's step.
constexpr int step_readings = 1000;

} // namespace

std::uint64_t clock_step_ns()
{
    std::uint64_t smallest = 0;
    std::uint64_t last = monotonic_ns();
    for (int i = 0; i < step_readings; ++i) {
        const std::uint64_t now = monotonic_ns();
        if (now != last && (smallest == 0 || now - last < smallest)) {
            smallest = now - last;
        }
        last = now;
    }
    return std::max(smallest, clock_resolution_ns());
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
    // Each round's rate with its time `shift` nanoseconds longer.
    const auto rates = [&](double shift) {
        std::vector<double> bytes_per_second;
        for (const std::uint64_t ns : elapsed_ns) {
            const double seconds = (static_cast<double>(ns) + shift) / static_cast<double>(ns_per_second);
            bytes_per_second.push_back(seconds > 0 ? bytes_per_run / seconds : 0.0);
        }
        return bytes_per_second;
    };
    const double step = static_cast<double>(step_ns);
    const std::vector<double> measured = rates(0);
    RoundsSummary summary;
    summary.median_bytes_per_second = median(measured);
    summary.lowest_bytes_per_second = median(rates(step));
    summary.highest_bytes_per_second = median(rates(-step));
    summary.spread_percent = spread_percent(measured, summary.median_bytes_per_second);
    return summary;
}
