// Extended precision of the program's own: integer arithmetic on the
// significands, so no machine's floating-point format enters a rate.
#include "timing/extended.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

// Wide enough for a 64-bit significand shifted left by 64, the room that a
// quotient's or a sum's rounding bits need.
__extension__ typedef unsigned __int128 uint128;

constexpr Extended zero{};
constexpr Extended infinity{ExtendedKind::infinity, 0, 0};
constexpr Extended not_a_number{ExtendedKind::not_a_number, 0, 0};

int bit_width(uint128 bits)
{
    const auto high = static_cast<std::uint64_t>(bits >> 64);
    const auto width = high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(bits));
    return static_cast<int>(width);
}

// A nonzero significand shifted until its top bit is set.
Extended normalised(std::uint64_t significand, std::int32_t exponent)
{
    const int shift = std::countl_zero(significand);
    return {ExtendedKind::number, significand << shift, exponent - shift};
}

// `bits` × 2^exponent (bits not 0) rounded to 64 significant bits, to
// nearest, ties to even; `sticky` says that nonzero bits lie below bit 0,
// which callers only pass with more than 64 bits, so bit 0 is dropped too.
Extended rounded(uint128 bits, bool sticky, std::int32_t exponent)
{
    const int width = bit_width(bits);
    if (width <= 64) {
        return normalised(static_cast<std::uint64_t>(bits), exponent);
    }
    const int dropped = width - 64;
    uint128 kept = bits >> dropped;
    const uint128 rest = bits & ((uint128{1} << dropped) - 1);
    const uint128 half = uint128{1} << (dropped - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
        ++kept;
    }
    exponent += dropped;
    if ((kept >> 64) != 0) { // rounded up to 2^64
        kept >>= 1;
        ++exponent;
    }
    return {ExtendedKind::number, static_cast<std::uint64_t>(kept), exponent};
}

bool is_zero(const Extended& value)
{
    return value.kind == ExtendedKind::number && value.significand == 0;
}

} // namespace

Extended extended_from_u32(std::uint32_t value)
{
    return value == 0 ? zero : normalised(value, 0);
}

Extended extended_from_double(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased_exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased_exponent == 0x7FF) {
        return fraction != 0 || (bits >> 63) != 0 ? not_a_number : infinity;
    }
    if (biased_exponent == 0 && fraction == 0) {
        return zero; // +0 and -0 alike
    }
    if ((bits >> 63) != 0) {
        return not_a_number;
    }
    if (biased_exponent == 0) { // subnormal: fraction × 2^-1074
        return normalised(fraction, -1074);
    }
    return normalised(fraction | std::uint64_t{1} << 52, biased_exponent - 1075);
}

Extended extended_divide(Extended dividend, Extended divisor)
{
    if (dividend.kind == ExtendedKind::not_a_number || divisor.kind == ExtendedKind::not_a_number) {
        return not_a_number;
    }
    if (dividend.kind == ExtendedKind::infinity) {
        return divisor.kind == ExtendedKind::infinity ? not_a_number : infinity;
    }
    if (divisor.kind == ExtendedKind::infinity) {
        return zero;
    }
    if (is_zero(divisor)) {
        return is_zero(dividend) ? not_a_number : infinity;
    }
    if (is_zero(dividend)) {
        return zero;
    }
    // Both significands lie in [2^63, 2^64), so the quotient of the
    // dividend's shifted by 64 has 64 or 65 bits; the remainder tells
    // whether anything lies below them.
    const uint128 numerator = uint128{dividend.significand} << 64;
    uint128 quotient = numerator / divisor.significand;
    uint128 remainder = numerator % divisor.significand;
    std::int32_t exponent = dividend.exponent - divisor.exponent - 64;
    if ((quotient >> 64) == 0) {
        // 64 bits: one more quotient bit, so that there is a bit to round on.
        quotient <<= 1;
        remainder <<= 1;
        --exponent;
        if (remainder >= divisor.significand) {
            quotient |= 1;
            remainder -= divisor.significand;
        }
    }
    return rounded(quotient, remainder != 0, exponent);
}

Extended extended_add(Extended augend, Extended addend)
{
    if (augend.kind == ExtendedKind::not_a_number || addend.kind == ExtendedKind::not_a_number) {
        return not_a_number;
    }
    if (augend.kind == ExtendedKind::infinity || addend.kind == ExtendedKind::infinity) {
        return infinity;
    }
    if (is_zero(augend)) {
        return addend;
    }
    if (is_zero(addend)) {
        return augend;
    }
    // With normalised significands the larger exponent is the larger value.
    const Extended& larger = augend.exponent >= addend.exponent ? augend : addend;
    const Extended& smaller = augend.exponent >= addend.exponent ? addend : augend;
    const std::int64_t distance = std::int64_t{larger.exponent} - smaller.exponent;
    // Both shifted left by 63: the sum stays below 2^128, and the smaller's
    // bits survive its alignment until they fall below bit 0.
    const uint128 larger_bits = uint128{larger.significand} << 63;
    uint128 smaller_bits = uint128{smaller.significand} << 63;
    bool sticky = true; // the smaller value lies wholly below bit 0
    if (distance < 127) {
        sticky = (smaller_bits & ((uint128{1} << distance) - 1)) != 0;
        smaller_bits >>= distance;
    } else {
        smaller_bits = 0;
    }
    return rounded(larger_bits + smaller_bits, sticky, larger.exponent - 63);
}

Extended extended_quarter(Extended value)
{
    if (value.kind == ExtendedKind::number && value.significand != 0) {
        value.exponent -= 2;
    }
    return value;
}

double extended_to_double(Extended value)
{
    if (value.kind == ExtendedKind::not_a_number) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (value.kind == ExtendedKind::infinity) {
        return std::numeric_limits<double>::infinity();
    }
    if (value.significand == 0) {
        return 0.0;
    }
    // A double keeps 53 bits below the leading one, none below 2^-1074.
    const std::int64_t leading_exponent = std::int64_t{value.exponent} + 63;
    if (leading_exponent > 1023) {
        return std::numeric_limits<double>::infinity();
    }
    const std::int64_t lowest_kept = std::max<std::int64_t>(leading_exponent - 52, -1074);
    const std::int64_t dropped = lowest_kept - value.exponent; // 11 or more
    std::uint64_t kept = 0;
    if (dropped <= 64) {
        const uint128 significand = value.significand;
        kept = static_cast<std::uint64_t>(significand >> dropped);
        const uint128 rest = significand & ((uint128{1} << dropped) - 1);
        const uint128 half = uint128{1} << (dropped - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) {
            ++kept;
        }
    } // else below half of 2^-1074: rounds to 0
    // `kept` units of 2^lowest_kept, its leading one (if any) the implicit
    // bit: adding it to the exponent field below gives the double's bits,
    // a rounding carry included, subnormals too.
    const std::uint64_t bits = (static_cast<std::uint64_t>(lowest_kept + 1074) << 52) + kept;
    const auto infinity_bits = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
    return bits >= infinity_bits ? std::numeric_limits<double>::infinity() : std::bit_cast<double>(bits);
}
