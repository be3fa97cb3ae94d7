// The numbers that tie vantrel, its report and its recorder together: clock
// units, megabytes moved per line and the values the benchmarks can take.
#pragma once

#include <cstdint>
#include <limits>

// The interval clock counts 91 units to the second; a rate is megabytes over
// elapsed units ÷ clock_units_per_second.
inline constexpr std::uint32_t clock_units_per_second = 91;

// vantrel's units are binary: 1 Kb = 1024 bytes, 1 Mb = 1048576 bytes.
inline constexpr std::uint32_t bytes_per_kb = 1024;
inline constexpr std::uint32_t kb_per_megabyte = 1024;
inline constexpr std::uint32_t megabytes_per_gigabyte = 1024;
inline constexpr std::uint32_t bytes_per_megabyte = bytes_per_kb * kb_per_megabyte;
inline constexpr std::uint32_t kb_per_gigabyte = kb_per_megabyte * megabytes_per_gigabyte;

// What one result line is rated from, per gigabyte of -g: a sweep line moves
// g gigabytes through its block; Copy and Scale touch two arrays and Add
// and Triad three, each array g gigabytes. The figures are nominal,
// whatever the repetitions actually moved.
inline constexpr std::uint32_t sweep_arrays = 1;
inline constexpr std::uint32_t copy_scale_arrays = 2;
inline constexpr std::uint32_t add_triad_arrays = 3;
inline constexpr std::uint32_t sweep_megabytes_per_gigabyte = sweep_arrays * megabytes_per_gigabyte;
inline constexpr std::uint32_t copy_scale_megabytes_per_gigabyte = copy_scale_arrays * megabytes_per_gigabyte;
inline constexpr std::uint32_t add_triad_megabytes_per_gigabyte = add_triad_arrays * megabytes_per_gigabyte;

// A -g for lines of a given length is sized for lines this much faster, in
// percent, than one measured: the recorder's calibration and the report's
// -g advice take the same margin. The sweeps' fastest lines run from a
// cache of the core, whose rate still moved by a tenth between runs on a
// quiet CPU; the kernels run from main memory, whose rate moves with the
// traffic of every other core (runs on a busy machine differed by half).
inline constexpr std::int64_t sweep_rate_margin_percent = 115;
inline constexpr std::int64_t kernel_rate_margin_percent = 200;

// The kernels hold three arrays of m megabytes at once, the sweeps one block.
inline constexpr std::uint32_t flow_arrays_held = 3;
inline constexpr std::uint32_t sweep_arrays_held = 1;

// Sizes and counts are 32-bit: the sweeps shift g and m left by 20 bits (g
// gigabytes in Kb, an m-megabyte block in bytes), so both stay below 4096.
inline constexpr std::uint32_t largest_count = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int32_t highest_shifted_value = static_cast<std::int32_t>(largest_count >> 20);
inline constexpr std::int32_t lowest_sweep_megabytes = 0;
inline constexpr std::int32_t highest_sweep_megabytes = highest_shifted_value;
inline constexpr std::int32_t highest_sweep_gigabytes = highest_shifted_value;
// The kernels divide by m, and their largest figure, g × 3 arrays of
// g gigabytes in megabytes, must fit in 32 bits.
inline constexpr std::int32_t lowest_flow_megabytes = 1;
inline constexpr std::int32_t highest_flow_megabytes = highest_shifted_value;
inline constexpr std::int32_t highest_flow_gigabytes
    = static_cast<std::int32_t>(largest_count / add_triad_megabytes_per_gigabyte);

// The largest finite rate vantrel can print: the most megabytes a line can
// be rated from, over the shortest timed run that is not Inf, one unit.
inline constexpr double largest_rate_mb_per_s = static_cast<double>(largest_count) * clock_units_per_second;

// The defaults of -g and -m.
inline constexpr std::int32_t default_gigabytes_per_pass = 4;
inline constexpr std::int32_t default_megabytes_per_array = 16;
