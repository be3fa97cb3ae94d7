// The median, spread and sizing of timed rounds. Pure: no clock, no memory,
// no output.
#include "measure/rounds.h"

#include <algorithm>

namespace {

// The fastest pace a calibration is taken to show, in nanoseconds an
// operation: shorter readings are the clock's step, not the loop's pace.
constexpr double fastest_ns_per_operation = 1e-3;
constexpr double percent = 100;

} // namespace

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double spread_percent(const std::vector<double>& values, double middle)
{
    if (values.empty() || middle == 0) {
        return 0;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return (*high - *low) / middle * percent;
}

std::uint64_t count_lasting(std::uint64_t count, std::uint64_t elapsed_ns, std::uint64_t target_ns, std::uint64_t most)
{
    const double ns_per_operation
        = static_cast<double>(std::max<std::uint64_t>(elapsed_ns, 1)) / static_cast<double>(count);
    const double wanted = static_cast<double>(target_ns) / std::max(ns_per_operation, fastest_ns_per_operation);
    return static_cast<std::uint64_t>(std::min(wanted, static_cast<double>(most)));
}
