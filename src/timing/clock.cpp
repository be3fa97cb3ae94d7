// The interval clock: readings in units of 1/clock_units_per_second, the
// first reading of the process being 0. It allocates and prints nothing.
#include "timing/clock.h"

#include <ctime>

#include "format/facts.h"

namespace {

std::uint64_t monotonic_nanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

std::uint32_t read_interval_clock()
{
    // Wall time, not process time: the kernel's time for the page faults of
    // a timed run belongs to the run. The base is the process's first reading.
    static const std::uint64_t first_reading = monotonic_nanoseconds();
    const std::uint64_t elapsed = monotonic_nanoseconds() - first_reading;
    constexpr std::uint64_t per_second = clock_units_per_second;
    const std::uint64_t units
        = elapsed / 1'000'000'000U * per_second + elapsed % 1'000'000'000U * per_second / 1'000'000'000U;
    return static_cast<std::uint32_t>(units); // the count wraps at 2^32
}
