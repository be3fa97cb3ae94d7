// The timed loop of vantrel-latency. Between the two clock readings of a
// timed run there is the loop and nothing else; nothing here prints.
#include "latency/chase.h"

#include "measure/monotonic.h"
#include "runtime/access.h"

namespace {

// Where each run's last pointer goes after the clock has stopped: the
// loop's result is used, so no load can be dropped, and the store comes
// after the second reading.
void* volatile last_pointer = nullptr;

} // namespace

// The loop is a function of its own, never inlined, so that the program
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
