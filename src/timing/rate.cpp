// The rate of a timed run and its text. Pure functions but print_rate,
// which only formats; none of them is ever called inside a timed run.
#include "timing/rate.h"

#include <cmath>
#include <cstdio>

#include "runtime/output.h"

Extended compute_rate(std::uint32_t megabytes_moved, std::uint32_t start, std::uint32_t end)
{
    // Units to seconds first, then megabytes over seconds, each quotient
    // rounded to nearest: not megabytes × 91 ÷ units, which can differ.
    const std::uint32_t elapsed_units = end - start;
    const Extended seconds = extended_divide(extended_from_u32(elapsed_units), extended_from_u32(91));
    return extended_divide(extended_from_u32(megabytes_moved), seconds);
}

std::string rate_text(double rate)
{
    // The C library writes inf and -nan; a rate is printed as Inf or NaN.
    if (std::isnan(rate)) {
        return "NaN";
    }
    if (std::isinf(rate)) {
        return rate > 0 ? "Inf" : "-Inf";
    }
    char text[400]; // room for every digit of the largest double
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

void print_rate(Extended rate)
{
    print("%s Mb/s\n", rate_text(extended_to_double(rate)).c_str());
}
