// What the benchmarks can take and the memory they need, checked before
// anything runs so that a long run never fails half way. Pure.
#include "driver/limits.h"

#include <array>
#include <cinttypes>

#include "support/text.h"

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

// A value as the user typed it, control bytes escaped so that none of them
// reaches the terminal, and what it was read as when that differs.
std::string typed_value(const std::string& typed, std::int32_t value)
{
    std::string read_as = std::to_string(value);
    if (typed.empty() || typed == read_as) {
        return read_as;
    }
    std::string shown;
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += format("\\%03o", static_cast<unsigned>(byte));
        } else {
            shown += c;
        }
    }
    return shown + " (read as " + read_as + ")";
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
            return format("vantrel: -m %s is outside the range of %s: %" PRId32 " to %" PRId32 " megabytes per array",
                          typed_value(options.megabytes_text, m).c_str(), limits->benchmark, limits->lowest_megabytes,
                          limits->highest_megabytes);
        }
        if (g < 0 || g > limits->highest_gigabytes) {
            return format("vantrel: -g %s is outside the range of %s: 0 to %" PRId32 " gigabytes per pass",
                          typed_value(options.gigabytes_text, g).c_str(), limits->benchmark, limits->highest_gigabytes);
        }
    }
    return {};
}

std::string memory_shortfall_message(const Options& options, const MemoryRoom& room)
{
    const auto m = static_cast<std::uint64_t>(options.megabytes_per_array);
    for (const Limits* limits : chosen_limits(options)) {
        if (limits == nullptr || limits->arrays * m <= room.megabytes) {
            continue;
        }
        const std::string needs = format("vantrel: %s needs %" PRIu64 " megabytes (%" PRIu64 " x %" PRIu64
                                         "), more than the %" PRIu64 " megabytes ",
                                         limits->benchmark, limits->arrays * m, limits->arrays, m, room.megabytes);
        switch (room.bound) {
        case MemoryBound::available: return needs + "the system has available";
        case MemoryBound::control_group:
            return needs
                + format("left under the memory limit of control group %s (%" PRIu64 " megabytes, %" PRIu64 " in use)",
                         room.control_group.c_str(), room.limit_megabytes, room.used_megabytes);
        case MemoryBound::address_space:
            return needs
                + format("left under the address-space limit (%" PRIu64 " megabytes, %" PRIu64 " already mapped)",
                         room.limit_megabytes, room.used_megabytes);
        }
    }
    return {};
}
