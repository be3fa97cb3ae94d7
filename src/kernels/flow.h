// The array kernels FIXflow and REALflow: Copy, Scale, Add and Triad over
// three arrays of m megabytes, one timed run each, then their average.
#pragma once

#include <cstdint>

#include "timing/extended.h"

// Each takes m and g within the flows' limits (format/ranges.h; the driver
// refuses others) and prints four kernel lines, "---", the average and an
// empty line.
void fix_flow(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass);
void real_flow(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass);

// What fix_flow and real_flow do once they hold their arrays: fill A, then
// time and print the kernels, on three arrays of m megabytes that the caller
// owns, B and C as they come. The same limits on m and g.
void fix_flow_on_arrays(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t megabytes_per_array,
                        std::uint32_t gigabytes_per_pass);
void real_flow_on_arrays(double* a, double* b, double* c, std::uint32_t megabytes_per_array,
                         std::uint32_t gigabytes_per_pass);

// (Copy + Scale + Add + Triad) × 0.25: Copy + Scale rounded to a double,
// then Add and the unrounded Triad added in extended precision.
double flow_average(double copy, double scale, double add, Extended triad);

// The timed loops over arrays a, b, c of `elements` elements (a whole
// number of 32-element steps), `repetitions` walks each:
//   copy  c = a          scale b = s × c
//   add   c = a + b      triad a = c + s × b
// with s the integer 3, or the double real_scalar read once per call. The
// disassembly test finds them by these C names, whatever their parameters.
extern "C" {
void fix_copy_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                     std::uint32_t elements, std::uint32_t repetitions);
void fix_scale_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                      std::uint32_t elements, std::uint32_t repetitions);
void fix_add_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                    std::uint32_t elements, std::uint32_t repetitions);
void fix_triad_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                      std::uint32_t elements, std::uint32_t repetitions);
void real_copy_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                      std::uint32_t repetitions);
void real_scale_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                       std::uint32_t repetitions);
void real_add_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                     std::uint32_t repetitions);
void real_triad_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                       std::uint32_t repetitions);

// The scalar of the double Scale and Triad: 3.141593 (not pi), kept in
// memory and read once per timed run, so a step loads only array elements.
extern const volatile double real_scalar;
}

// The same loops by element type, for code written once for both twins.
inline void copy_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                        std::uint32_t elements, std::uint32_t repetitions)
{
    fix_copy_passes(a, b, c, elements, repetitions);
}
inline void scale_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                         std::uint32_t elements, std::uint32_t repetitions)
{
    fix_scale_passes(a, b, c, elements, repetitions);
}
inline void add_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                       std::uint32_t elements, std::uint32_t repetitions)
{
    fix_add_passes(a, b, c, elements, repetitions);
}
inline void triad_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                         std::uint32_t elements, std::uint32_t repetitions)
{
    fix_triad_passes(a, b, c, elements, repetitions);
}
inline void copy_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                        std::uint32_t repetitions)
{
    real_copy_passes(a, b, c, elements, repetitions);
}
inline void scale_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                         std::uint32_t repetitions)
{
    real_scale_passes(a, b, c, elements, repetitions);
}
inline void add_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                       std::uint32_t repetitions)
{
    real_add_passes(a, b, c, elements, repetitions);
}
inline void triad_passes(volatile double* a, volatile double* b, volatile double* c, std::uint32_t elements,
                         std::uint32_t repetitions)
{
    real_triad_passes(a, b, c, elements, repetitions);
}
