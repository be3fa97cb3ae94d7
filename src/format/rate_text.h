// The text of a rate and of any figure in fixed point: every integer digit,
// a fixed number of decimals, "Inf" and "NaN". Pure; no output.
#pragma once

#include <string>

// Result lines give a rate with two decimals.
inline constexpr int rate_decimals = 2;

// The value with `decimals` decimals, every integer digit kept. The C
// library writes inf and -nan; vantrel writes Inf and NaN, without sign.
std::string fixed_text(double value, int decimals);

// "Inf", "NaN", or the fixed-point value with two decimals.
std::string rate_text(double rate);
