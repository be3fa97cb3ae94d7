// Joining pieces of text, and numbers in fixed-point text. Pure; concat does
// what operator+ of std::string does, without g++ 12's false -Wrestrict.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

inline std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

// The value with `decimals` decimals, every integer digit kept. The C
// library writes inf and -nan; the report writes Inf and NaN as vantrel does.
inline std::string fixed_text(double value, int decimals)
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
