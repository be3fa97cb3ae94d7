// The block sweeps FIXsweep and REALsweep: one working block, a write sweep
// and then a read sweep over block sizes 1, 2, 4, ... Kb, one timed run each.
#pragma once

#include <cstdint>

// Each takes m and g as the driver read them, within the sweeps' limits
// (format/ranges.h; the driver refuses others), and prints 2 lines per block
// size.
void fix_sweep(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass);
void real_sweep(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass);

// The timed loops: `repetitions` walks over the first `elements` elements
// (a whole number of 64-element steps), writing zeros or reading. The
// disassembly test finds them by these C names, whatever their parameters.
extern "C" {
void fix_write_passes(volatile std::uint32_t* block, std::uint32_t elements, std::uint32_t repetitions);
void fix_read_passes(volatile std::uint32_t* block, std::uint32_t elements, std::uint32_t repetitions);
void real_write_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions);
void real_read_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions);
}

// The same loops by element type, for code written once for both twins.
inline void write_passes(volatile std::uint32_t* block, std::uint32_t elements, std::uint32_t repetitions)
{
    fix_write_passes(block, elements, repetitions);
}
inline void read_passes(volatile std::uint32_t* block, std::uint32_t elements, std::uint32_t repetitions)
{
    fix_read_passes(block, elements, repetitions);
}
inline void write_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions)
{
    real_write_passes(block, elements, repetitions);
}
inline void read_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions)
{
    real_read_passes(block, elements, repetitions);
}
