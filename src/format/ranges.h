// The values of -m and -g each benchmark can take, and the message that
// refuses one it cannot. Pure: the caller prints the message.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "format/options.h"
#include "format/result_lines.h"
#include "support/result.h"

struct BenchmarkLimits {
    Benchmark benchmark;
    std::int32_t lowest_megabytes;
    std::int32_t highest_megabytes;
    std::int32_t highest_gigabytes;
    std::uint32_t arrays_held; // working arrays of m megabytes held at once
};

const BenchmarkLimits& limits_of(Benchmark benchmark);

// The chosen benchmarks in the order they run, at most four.
struct ChosenBenchmarks {
    std::array<Benchmark, 4> benchmarks{};
    std::size_t count = 0;

    const Benchmark* begin() const { return benchmarks.data(); }
    const Benchmark* end() const { return benchmarks.data() + count; }
};
ChosenBenchmarks chosen_benchmarks(const Options& options);

// The refusal of the first -m or -g value that a chosen benchmark cannot
// take, in the order the benchmarks run; none when every value fits.
Outcome out_of_range(const Options& options);
