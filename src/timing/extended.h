// Extended precision of the program's own: a 64-bit significand, rounding to
// nearest (ties to even), the same bits on every machine. No state, no output.
#pragma once

#include <cstdint>

// What an extended value is: a number, +infinity, or not a number.
enum class ExtendedKind : std::uint8_t { number, infinity, not_a_number };

// A value that is never negative: rates, seconds and their sums are not.
// A number is significand × 2^exponent, the significand's top bit set (or
// the significand 0 for zero). The exponent is wide enough that no value
// the program forms ever overflows or loses bits to underflow.
struct Extended {
    ExtendedKind kind = ExtendedKind::number;
    std::uint64_t significand = 0;
    std::int32_t exponent = 0;
};

// Exact conversions in.
Extended extended_from_u32(std::uint32_t value);
// A negative double (no rate is one) gives not a number; -0 gives 0.
Extended extended_from_double(double value);

// Dividend ÷ divisor, rounded to nearest. x ÷ 0 is +infinity for x > 0,
// 0 ÷ 0 and infinity ÷ infinity are not a number, and not a number wins.
Extended extended_divide(Extended dividend, Extended divisor);

// Augend + addend, rounded to nearest. Infinity + x is infinity, and not a
// number wins over everything.
Extended extended_add(Extended augend, Extended addend);

// Value × 0.25: exact, the exponent less 2.
Extended extended_quarter(Extended value);

// Rounded once to the nearest double (ties to even), too large ones to
// +infinity, small ones to subnormals or 0, as the hardware rounds.
double extended_to_double(Extended value);
