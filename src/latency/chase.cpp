// The timed loops of vantrel-latency. Between the two clock readings of a
// timed run there is the loop and nothing else; nothing here prints.
#include "latency/chase.h"

#include <ctime>
#include <utility>

#include "runtime/access.h"

namespace {

std::uint64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

// Where each run's last pointer and sum go after the clock has stopped: the
// loops' results are used, so no load or addition can be dropped, and the
// stores come after the second reading.
void* volatile last_pointer = nullptr;
volatile std::uint64_t last_sum = 0;
// The increment of the additions, read once before the clock starts, so
// that the compiler cannot fold the chain into one multiplication.
volatile std::uint64_t addition_increment = 1;

} // namespace

// The loops are functions of their own, never inlined, so that the program
// and the tests run the same machine code and it can be inspected.

// 64 loads per step, each through the register the load before it wrote:
// a load cannot start before the one before it has its data, so the step
// takes 64 load latencies. No other memory access, no prefetch.
[[gnu::noinline]] void* chase_steps(void* start, std::uint32_t steps)
{
    void* p = start;
    for (std::uint32_t step = 0; step < steps; ++step) {
        unrolled<chase_step_loads>([&](std::uint32_t) { p = *static_cast<void* const*>(p); });
    }
    return p;
}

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

// 64 additions per step, each to the sum the one before it gave: one
// integer addition's latency each, a cycle on every processor built for.
// The sum stays in a register; the loop touches no memory.
[[gnu::noinline]] std::uint64_t add_steps(std::uint64_t start, std::uint64_t increment, std::uint32_t steps)
{
    std::uint64_t sum = start;
    for (std::uint32_t step = 0; step < steps; ++step) {
        sum = add_step(sum, increment, std::make_integer_sequence<std::uint32_t, chase_step_loads>{});
    }
    return sum;
}

TimedRun timed_chase(void*& at, std::uint32_t steps)
{
    void* const start = at;
    const std::uint64_t begin = monotonic_ns();
    void* const end = chase_steps(start, steps);
    const std::uint64_t finish = monotonic_ns();
    last_pointer = end;
    at = end;
    return {finish - begin};
}

TimedRun timed_additions(std::uint32_t steps)
{
    const std::uint64_t increment = addition_increment;
    const std::uint64_t begin = monotonic_ns();
    const std::uint64_t sum = add_steps(0, increment, steps);
    const std::uint64_t finish = monotonic_ns();
    last_sum = sum;
    return {finish - begin};
}

std::uint64_t clock_resolution_ns()
{
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    const auto ns = static_cast<std::uint64_t>(resolution.tv_sec) * 1'000'000'000U
        + static_cast<std::uint64_t>(resolution.tv_nsec);
    return ns > 0 ? ns : 1;
}
