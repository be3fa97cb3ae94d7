// The values of -m and -g each benchmark can take, and the message that
// refuses one it cannot. Pure: the caller prints the message.
#include "format/ranges.h"

#include "format/facts.h"
#include "support/text.h"

namespace {

// Keeps one row of limits per benchmark and checks the options against it. chosen_benchmarks turns
// the four flags into a list in run order, and out_of_range walks that list, looks up each row
// through limits_of and words the first refusal. The rows must stand in the order of the Benchmark
// values, because limits_of uses the value as an index.
constexpr std::array<BenchmarkLimits, 4> all_limits{{
    {Benchmark::fix_sweep, lowest_sweep_megabytes, highest_sweep_megabytes, highest_sweep_gigabytes, sweep_arrays_held},
    {Benchmark::real_sweep, lowest_sweep_megabytes, highest_sweep_megabytes, highest_sweep_gigabytes,
     sweep_arrays_held},
    {Benchmark::fix_flow, lowest_flow_megabytes, highest_flow_megabytes, highest_flow_gigabytes, flow_arrays_held},
    {Benchmark::real_flow, lowest_flow_megabytes, highest_flow_megabytes, highest_flow_gigabytes, flow_arrays_held},
}};

// A value as the user typed it, control bytes escaped so that none of them
// reaches the terminal, and what it was read as when that differs.
std::string typed_value(const std::string& typed, std::int32_t value)
{
    std::string read_as = std::to_string(value);
    // An empty text means the option was not given, so the default is shown alone. "5000x" becomes
    // "5000x (read as 5000)".
    if (typed.empty() || typed == read_as) {
        return read_as;
    }
    std::string shown;
    for (const char c : typed) {
        append_escaped(shown, c);
    }
    return shown + " (read as " + read_as + ")";
}

std::string range_message(char letter, const std::string& value, Benchmark benchmark, std::int32_t lowest,
                          std::int32_t highest, const char* unit)
{
    return std::string("-") + letter + " " + value + " is outside the range of " + benchmark_name(benchmark) + ": "
        + std::to_string(lowest) + " to " + std::to_string(highest) + " " + unit;
}

} // namespace

const BenchmarkLimits& limits_of(Benchmark benchmark)
{
    // There is no bounds check, so a new Benchmark value needs its own row in the table.
    return all_limits[static_cast<std::size_t>(benchmark)];
}

ChosenBenchmarks chosen_benchmarks(const Options& options)
{
    ChosenBenchmarks chosen;
    // This order must match the order of the calls in run_driver, since refusals name the first
    // benchmark that fails.
    const std::array<std::pair<bool, Benchmark>, 4> choices{{
        {options.fix_sweep, Benchmark::fix_sweep},
        {options.real_sweep, Benchmark::real_sweep},
        {options.fix_flow, Benchmark::fix_flow},
        {options.real_flow, Benchmark::real_flow},
    }};
    for (const auto& [chosen_now, benchmark] : choices) {
        if (chosen_now) {
            // Each flag adds at most one entry, so count cannot pass the four places.
            chosen.benchmarks[chosen.count++] = benchmark;
        }
    }
    return chosen;
}

Outcome out_of_range(const Options& options)
{
    const std::int32_t m = options.megabytes_per_array;
    const std::int32_t g = options.gigabytes_per_pass;
    for (const Benchmark benchmark : chosen_benchmarks(options)) {
        const BenchmarkLimits& limits = limits_of(benchmark);
        // Limits differ by benchmark: -m 0 passes for a sweep but is refused for a flow, whose
        // lowest is 1.
        if (m < limits.lowest_megabytes || m > limits.highest_megabytes) {
            return Failure{range_message('m', typed_value(options.megabytes_text, m), benchmark,
                                         limits.lowest_megabytes, limits.highest_megabytes, "megabytes per array")};
        }
        // Zero is the lower bound for every benchmark, so the table has no column for it. -g 5000
        // is past a sweep's 4095 but within a flow's 1398101.
        if (g < 0 || g > limits.highest_gigabytes) {
            return Failure{range_message('g', typed_value(options.gigabytes_text, g), benchmark, 0,
                                         limits.highest_gigabytes, "gigabytes per pass")};
        }
    }
    return std::nullopt;
}
