// The memory the benchmarks need, checked before anything runs so that a
// long run never fails half way. Pure.
#include "driver/limits.h"

#include <cinttypes>

#include "format/ranges.h"
#include "support/text.h"

Outcome memory_shortfall(const Options& options, const MemoryRoom& room)
{
    const auto m = static_cast<std::uint64_t>(options.megabytes_per_array);
    for (const Benchmark benchmark : chosen_benchmarks(options)) {
        const std::uint64_t arrays = limits_of(benchmark).arrays_held;
        if (arrays * m <= room.megabytes) {
            continue;
        }
        const std::string needs
            = format("%s needs %" PRIu64 " megabytes (%" PRIu64 " x %" PRIu64 "), more than the %" PRIu64 " megabytes ",
                     benchmark_name(benchmark), arrays * m, arrays, m, room.megabytes);
        return Failure{needs + room_bound_words(room)};
    }
    return std::nullopt;
}
