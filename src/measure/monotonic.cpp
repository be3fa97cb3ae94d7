// The monotonic clock and its stated resolution. It never allocates or
// prints, so that a reading costs the system call alone.
#include "measure/monotonic.h"

#include <algorithm>
#include <ctime>

namespace {

std::uint64_t nanoseconds(const timespec& time)
{
    return static_cast<std::uint64_t>(time.tv_sec) * ns_per_second + static_cast<std::uint64_t>(time.tv_nsec);
}

} // namespace

std::uint64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return nanoseconds(now);
}

std::uint64_t clock_resolution_ns()
{
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    return std::max<std::uint64_t>(nanoseconds(resolution), 1);
}
