// The fleet: many hosts (or CPUs) side by side by the rates of their cache
// levels, each host's median, the fleet's median and the hosts clearly below
// it. Pure: rates in, verdicts out; it reads no file and prints nothing.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "report/model/levels.h" // BandedRate
#include "report/read/measurement.h"

// Main memory's place, after every cache level.
inline constexpr std::uint32_t memory_level = std::numeric_limits<std::uint32_t>::max();

// One rate the fleet compares: a sweep's reading or writing at one cache
// level or at main memory.
struct FleetKey {
    Benchmark benchmark = Benchmark::fix_sweep;
    std::uint32_t level = 1; // the cache's level, memory_level for memory
    std::string level_name; // "L1d", "L2", "memory"
    Operation operation = Operation::reading;

    // By sweep, then level, then reading before writing.
    auto operator<=>(const FleetKey& other) const
    {
        return std::tuple(benchmark, level, operation != Operation::reading)
            <=> std::tuple(other.benchmark, other.level, other.operation != Operation::reading);
    }
    bool operator==(const FleetKey& other) const { return (*this <=> other) == 0; }
};

// "L2 read", "memory write", with the benchmark first when `with_benchmark`:
// "REALsweep L2 read".
std::string fleet_key_name(const FleetKey& key, bool with_benchmark);

// One input as the fleet sees it: where it ran and its level rates.
struct FleetInput {
    std::string label; // as messages show the input
    std::string host; // from its machine file; empty when not known
    std::optional<std::uint32_t> cpu; // likewise
    std::map<FleetKey, BandedRate> rates; // finite rates only
    bool disturbed = false; // its machine file's noise line says so
};

// The names the inputs are grouped under, one per input: the host when the
// inputs come from two or more hosts, the CPU ("cpu 5") when one host's
// inputs (or, with one host, all inputs) ran on two or more CPUs, both
// ("node17 cpu 5") when both differ, and the input's label when its
// machine file names neither, or names no host among inputs that do. `kind` says what the names are: "host",
// "cpu", "host cpu" or "input".
struct FleetNames {
    std::vector<std::string> names;
    std::string kind;
};
FleetNames fleet_names(const std::vector<FleetInput>& inputs);

// A host's rate at a level lies clearly below the fleet when it is under
//     fleet median - max(tolerance % of the median, 3 x 1.4826 x MAD)
// (MAD: the median of the hosts' absolute deviations from the fleet median;
// 1.4826 x MAD estimates the standard deviation of the fleet's spread, and
// unlike the standard deviation the slow hosts themselves barely move it),
// and its whole band is under that threshold too, so that neither its
// clock nor the spread of its own runs could have put it there.
inline constexpr double fleet_spread_deviations = 3;
inline constexpr double deviation_per_mad = 1.4826;

// One host (or CPU) of the fleet.
struct FleetMember {
    std::string name;
    std::vector<std::size_t> inputs; // indices into the inputs, in their order
    // The median of its inputs' rates, in the band from the lowest low to
    // the highest high bound of them.
    std::map<FleetKey, BandedRate> rates;
    std::vector<FleetKey> slow; // where it lies clearly below the fleet, in key order
};

// The fleet at one key.
struct FleetLevel {
    FleetKey key;
    std::size_t member_count = 0; // members with a rate here
    double median_mb_per_s = 0;
    double median_absolute_deviation_mb_per_s = 0;
    double threshold_mb_per_s = 0; // below this, and with its band, a member is slow
};

struct Fleet {
    // By name, numbers within it compared as numbers: by host, then CPU.
    std::vector<FleetMember> members;
    std::string member_kind; // "host", "cpu", "host cpu" or "input", as FleetNames
    std::vector<FleetLevel> levels; // every key any member has, in key order
    bool two_sweeps = false; // keys of both sweeps: names carry the benchmark
    double tolerance_percent = 0;
};

// Groups the inputs by fleet_names and applies the rule above at each key.
Fleet build_fleet(const std::vector<FleetInput>& inputs, double tolerance_percent);

// The levels a member is slow at, each with its operations: "L2 read,
// write; memory read", or "" when it is not slow anywhere.
std::string slow_levels_text(const FleetMember& member, bool with_benchmark);
