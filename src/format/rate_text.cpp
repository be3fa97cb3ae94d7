// The text of a rate and of any figure in fixed point: every integer digit,
// a fixed number of decimals, "Inf" and "NaN". Pure; no output.
#include "format/rate_text.h"

#include <cmath>
#include <cstdio>

std::string fixed_text(double value, int decimals)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Inf" : "-Inf";
    }
    char text[400]; // room for every digit of the largest double
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string rate_text(double rate)
{
    return fixed_text(rate, rate_decimals);
}
