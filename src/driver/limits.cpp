// What the benchmarks can take, checked before the first one starts so that
// a long run never fails half way. Pure but for reading /proc/meminfo.
#include "driver/limits.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The sweeps shift m and g left by 20 bits, so both must stay below 4096.
// The kernels divide by m, and g × 3072 megabytes must fit in 32 bits.
struct Limits {
    const char* benchmark;
    std::int32_t lowest_megabytes;
    std::int32_t highest_megabytes;
    std::int32_t highest_gigabytes;
    std::uint64_t arrays; // working arrays of m megabytes held at once
};

constexpr Limits sweep_limits(const char* benchmark)
{
    return {benchmark, 0, 4095, 4095, 1};
}
constexpr Limits flow_limits(const char* benchmark)
{
    return {benchmark, 1, 4095, 1398101, 3};
}

// The chosen benchmarks in the order they run.
std::array<const Limits*, 4> chosen_limits(const Options& options)
{
    static constexpr Limits fix_sweep = sweep_limits("FIXsweep");
    static constexpr Limits real_sweep = sweep_limits("REALsweep");
    static constexpr Limits fix_flow = flow_limits("FIXflow");
    static constexpr Limits real_flow = flow_limits("REALflow");
    return {options.fix_sweep ? &fix_sweep : nullptr, options.real_sweep ? &real_sweep : nullptr,
            options.fix_flow ? &fix_flow : nullptr, options.real_flow ? &real_flow : nullptr};
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

} // namespace

std::string out_of_range_message(const Options& options)
{
    const std::int32_t m = options.megabytes_per_array;
    const std::int32_t g = options.gigabytes_per_pass;
    for (const Limits* limits : chosen_limits(options)) {
        if (limits == nullptr) {
            continue;
        }
        if (m < limits->lowest_megabytes || m > limits->highest_megabytes) {
            return format("vantrel: -m %" PRId32 " is outside the range of %s: %" PRId32 " to %" PRId32
                          " megabytes per array",
                          m, limits->benchmark, limits->lowest_megabytes, limits->highest_megabytes);
        }
        if (g < 0 || g > limits->highest_gigabytes) {
            return format("vantrel: -g %" PRId32 " is outside the range of %s: 0 to %" PRId32 " gigabytes per pass", g,
                          limits->benchmark, limits->highest_gigabytes);
        }
    }
    return {};
}

std::string memory_shortfall_message(const Options& options, std::uint64_t available_megabytes)
{
    const auto m = static_cast<std::uint64_t>(options.megabytes_per_array);
    for (const Limits* limits : chosen_limits(options)) {
        if (limits != nullptr && limits->arrays * m > available_megabytes) {
            return format("vantrel: %s needs %" PRIu64 " megabytes (%" PRIu64 " x %" PRIu64 "), more than the %" PRIu64
                          " megabytes the system has available",
                          limits->benchmark, limits->arrays * m, limits->arrays, m, available_megabytes);
        }
    }
    return {};
}

std::optional<std::uint64_t> available_megabytes(const char* meminfo_path)
{
    std::FILE* meminfo = std::fopen(meminfo_path, "r");
    if (meminfo == nullptr) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> megabytes;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
        const char field[] = "MemAvailable:";
        if (std::strncmp(line, field, sizeof field - 1) == 0) {
            megabytes = std::strtoull(line + sizeof field - 1, nullptr, 10) / 1024; // the kernel counts in kB
            break;
        }
    }
    std::fclose(meminfo);
    return megabytes;
}
