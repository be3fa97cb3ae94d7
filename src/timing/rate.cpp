// The rate of a timed run. Pure arithmetic: no state, no text, no output;
// never called inside a timed run.
#include "timing/rate.h"

#include "format/facts.h"

Extended compute_rate(std::uint32_t megabytes_moved, std::uint32_t start, std::uint32_t end)
{
    // Units to seconds first, then megabytes over seconds, each quotient
    // rounded to nearest: not megabytes x units per second / units, which
    // can differ.
    const std::uint32_t elapsed_units = end - start;
    const Extended seconds
        = extended_divide(extended_from_u32(elapsed_units), extended_from_u32(clock_units_per_second));
    return extended_divide(extended_from_u32(megabytes_moved), seconds);
}
