// The core clock's chain of dependent additions and its rounds. Between the
// two clock readings of a timed chain there is the loop and nothing else.
#include "measure/core_clock.h"

#include <algorithm>
#include <utility>

#include "measure/monotonic.h"
#include "measure/rounds.h"

namespace {

// The increment, read once before the clock starts, so that the compiler
// cannot fold the chain into one multiplication.
volatile std::uint64_t addition_increment = 1;
// Where each chain's sum goes after the clock has stopped: the loop's result
// is used, so no addition can be dropped.
volatile std::uint64_t last_sum = 0;

// A calibrating chain lasts at least this long, so that its pace is read
// well enough to size the rounds; each round lasts about clock_round_ns.
constexpr std::uint64_t calibration_ns = 2'000'000;
constexpr std::uint32_t clock_rounds = 5;
constexpr std::uint64_t clock_round_ns = 5'000'000;
// No chain is longer than this many additions, whatever the clock says.
constexpr std::uint64_t most_additions = std::uint64_t{1} << 31;
constexpr std::uint32_t most_steps = most_additions / additions_per_step;

// One addition whose sum the compiler cannot see through: the empty asm
// statement emits nothing, but the sum must be in a register afterwards as
// if changed, so no two additions can be merged or turned into a multiply.
[[gnu::always_inline]] inline std::uint64_t add_once(std::uint64_t sum, std::uint64_t increment)
{
    sum += increment;
    asm volatile("" : "+r"(sum));
    return sum;
}

template <std::uint32_t... index>
[[gnu::always_inline]] inline std::uint64_t add_step(std::uint64_t sum, std::uint64_t increment,
                                                     std::integer_sequence<std::uint32_t, index...>)
{
    ((sum = add_once(sum, increment), (void)index), ...);
    return sum;
}

} // namespace

// 64 additions per step, each to the sum the one before it gave: one
// integer addition's latency each, a cycle on every processor built for.
// The sum stays in a register; the loop touches no memory. A function of
// its own, never inlined, so that the programs and the tests run the same
// machine code and it can be inspected.
[[gnu::noinline]] std::uint64_t add_steps(std::uint64_t start, std::uint64_t increment, std::uint32_t steps)
{
    std::uint64_t sum = start;
    for (std::uint32_t step = 0; step < steps; ++step) {
        sum = add_step(sum, increment, std::make_integer_sequence<std::uint32_t, additions_per_step>{});
    }
    return sum;
}

std::uint64_t timed_additions_ns(std::uint32_t steps)
{
    const std::uint64_t increment = addition_increment;
    const std::uint64_t begin = monotonic_ns();
    const std::uint64_t sum = add_steps(0, increment, steps);
    const std::uint64_t finish = monotonic_ns();
    last_sum = sum;
    return finish - begin;
}

double estimate_core_gigahertz()
{
    std::uint32_t steps = 1;
    std::uint64_t elapsed_ns = timed_additions_ns(steps);
    while (elapsed_ns < calibration_ns && steps < most_steps) {
        steps *= 2;
        elapsed_ns = timed_additions_ns(steps);
    }
    const std::uint64_t additions
        = count_lasting(std::uint64_t{steps} * additions_per_step, elapsed_ns, clock_round_ns, most_additions);
    const auto round_steps = static_cast<std::uint32_t>(
        std::max<std::uint64_t>((additions + additions_per_step - 1) / additions_per_step, 1));
    // The fastest round: whatever else runs on the core can only lengthen
    // a round, never shorten it.
    std::uint64_t fastest_ns = 0;
    for (std::uint32_t round = 0; round < clock_rounds; ++round) {
        const std::uint64_t ns = std::max<std::uint64_t>(timed_additions_ns(round_steps), 1);
        fastest_ns = round == 0 ? ns : std::min(fastest_ns, ns);
    }
    return static_cast<double>(std::uint64_t{round_steps} * additions_per_step) / static_cast<double>(fastest_ns);
}
