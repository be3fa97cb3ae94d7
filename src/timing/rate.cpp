// The rate of a timed run and its text. Pure functions but print_rate,
// which only formats; none of them is ever called inside a timed run.
#include "timing/rate.h"

#include <cmath>
#include <cstdio>

long double compute_rate(std::uint32_t megabytes_moved, std::uint32_t start, std::uint32_t end)
{
    // Units to seconds first, then megabytes over seconds, each step in
    // extended precision, rounding to nearest.
    const std::uint32_t elapsed_units = end - start;
    const long double seconds = static_cast<long double>(elapsed_units) / 91.0;
    return static_cast<long double>(megabytes_moved) / seconds;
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

void print_rate(long double rate)
{
    std::printf("%s Mb/s\n", rate_text(static_cast<double>(rate)).c_str());
}
