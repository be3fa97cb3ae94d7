// The program's extended arithmetic against the x87 80-bit long double, which
// rounds every operation to a 64-bit significand; x86-64 only, skipped elsewhere.
#include <cfloat>

#include <gtest/gtest.h>

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "format/rate_text.h"
#include "kernels/flow.h"
#include "timing/rate.h"

namespace {

// The value an x87 long double holds, read from its bits: the 64-bit
// significand (explicit leading bit) and the 15-bit biased exponent.
Extended from_x87(long double value)
{
    std::uint64_t significand = 0;
    std::uint16_t sign_and_exponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&value) + sizeof significand,
                sizeof sign_and_exponent);
    const int biased_exponent = sign_and_exponent & 0x7FFF;
    if (biased_exponent == 0x7FFF) {
        const bool infinite = (significand << 1) == 0 && (sign_and_exponent & 0x8000) == 0;
        return {infinite ? ExtendedKind::infinity : ExtendedKind::not_a_number, 0, 0};
    }
    if (significand == 0) {
        return {};
    }
    return {ExtendedKind::number, significand, biased_exponent - 16383 - 63};
}

long double to_x87(const Extended& value)
{
    return std::ldexp(static_cast<long double>(value.significand), value.exponent);
}

std::string describe(const Extended& value)
{
    std::ostringstream text;
    if (value.kind == ExtendedKind::infinity) {
        text << "inf";
    } else if (value.kind == ExtendedKind::not_a_number) {
        text << "nan";
    } else {
        text << std::hex << "0x" << value.significand << std::dec << " * 2^" << value.exponent;
    }
    return text.str();
}

bool same_value(const Extended& ours, const Extended& x87)
{
    if (ours.kind != x87.kind) {
        return false;
    }
    if (ours.kind != ExtendedKind::number) {
        return true;
    }
    return ours.significand == x87.significand && (ours.significand == 0 || ours.exponent == x87.exponent);
}

// Equal doubles, bit for bit; any NaN matches any NaN, since the program
// prints every one of them alike.
bool same_double(double ours, double x87)
{
    if (std::isnan(ours) || std::isnan(x87)) {
        return std::isnan(ours) && std::isnan(x87);
    }
    std::uint64_t our_bits = 0;
    std::uint64_t x87_bits = 0;
    std::memcpy(&our_bits, &ours, sizeof our_bits);
    std::memcpy(&x87_bits, &x87, sizeof x87_bits);
    return our_bits == x87_bits;
}

// Counts the cases compared and the ones that differ, keeping the first few
// differences to show rather than millions of failure lines.
struct Tally {
    std::uint64_t cases = 0;
    std::uint64_t differences = 0;
    std::string first_differences;
};

// `inputs` names the case, called only for a difference.
template <typename Inputs>
void note(Tally& tally, bool same, Inputs inputs, const std::string& ours, const std::string& x87)
{
    ++tally.cases;
    if (!same && ++tally.differences <= 5) {
        tally.first_differences += inputs() + ": ours " + ours + ", x87 " + x87 + "\n";
    }
}

// An extended value against the x87 one at the 64-bit significand and
// exponent, and at the double it rounds to; a rate at its printed text too.
bool same_rounding(const Extended& ours, long double x87)
{
    return same_value(ours, from_x87(x87)) && same_double(extended_to_double(ours), static_cast<double>(x87));
}

template <typename Inputs>
void compare_value(Tally& tally, const Extended& ours, long double x87, Inputs inputs)
{
    const bool same = same_rounding(ours, x87);
    note(tally, same, inputs, same ? "" : describe(ours), same ? "" : describe(from_x87(x87)));
}

template <typename Inputs>
void compare(Tally& tally, const Extended& ours, long double x87, Inputs inputs)
{
    const std::string our_text = rate_text(extended_to_double(ours));
    const std::string x87_text = rate_text(static_cast<double>(x87));
    const bool same = same_rounding(ours, x87) && our_text == x87_text;
    note(tally, same, inputs, same ? "" : describe(ours) + " " + our_text,
         same ? "" : describe(from_x87(x87)) + " " + x87_text);
}

void expect_no_differences(const Tally& tally, std::uint64_t at_least)
{
    EXPECT_GE(tally.cases, at_least);
    EXPECT_EQ(tally.differences, 0U) << "of " << tally.cases << " cases; the first:\n" << tally.first_differences;
}

// The rate rule as x87 arithmetic computes it: units to seconds, then the
// megabytes over the seconds, each quotient rounded to 64 bits.
long double x87_rate(std::uint32_t megabytes_moved, std::uint32_t elapsed_units)
{
    const long double seconds = static_cast<long double>(elapsed_units) / 91.0;
    return static_cast<long double>(megabytes_moved) / seconds;
}

void compare_rate(Tally& tally, std::uint32_t megabytes_moved, std::uint32_t start, std::uint32_t end)
{
    compare(tally, compute_rate(megabytes_moved, start, end), x87_rate(megabytes_moved, end - start), [&] {
        return std::to_string(megabytes_moved) + " Mb from " + std::to_string(start) + " to " + std::to_string(end);
    });
}

// Each test draws from its own generator with a fixed seed: the same cases
// on every run, so a difference can be replayed.
using Random = std::mt19937_64;
constexpr Random::result_type seed = 20240611;

std::uint32_t random_u32(Random& bits)
{
    return static_cast<std::uint32_t>(bits());
}

std::uint32_t random_below(Random& bits, std::uint32_t bound)
{
    return static_cast<std::uint32_t>(bits() % bound);
}

std::int32_t random_between(Random& bits, std::int32_t low, std::int32_t high)
{
    return low + static_cast<std::int32_t>(random_below(bits, static_cast<std::uint32_t>(high - low + 1)));
}

// A significand with its top bit set, often with a run of zeros at its foot,
// so that sums and roundings meet exact ties and near ties.
Extended random_number(Random& bits, std::int32_t lowest_exponent, std::int32_t highest_exponent)
{
    const std::uint64_t significand = bits() | std::uint64_t{1} << 63;
    const std::uint32_t zeros = random_below(bits, 4) == 0 ? random_below(bits, 64) : 0;
    return {ExtendedKind::number, significand >> zeros << zeros,
            random_between(bits, lowest_exponent, highest_exponent)};
}

TEST(ExtendedOracle, RatesAtTheBoundaries)
{
    const std::uint32_t values[]
        = {0,    1,     2,          3,          5,          7,          90,         91,         92,        1024,
           4096, 12288, 0x00FFFFFF, 0x01000001, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    Tally tally;
    for (const std::uint32_t megabytes_moved : values) {
        for (const std::uint32_t elapsed_units : values) {
            compare_rate(tally, megabytes_moved, 0, elapsed_units);
            compare_rate(tally, megabytes_moved, 0xFFFFFFF0, 0xFFFFFFF0 + elapsed_units); // across the wrap
        }
    }
    expect_no_differences(tally, 722);
}

TEST(ExtendedOracle, RatesOfRandomMegabytesAndUnits)
{
    Random bits(seed);
    Tally tally;
    for (int i = 0; i < 1'500'000; ++i) {
        const std::uint32_t start = random_u32(bits);
        compare_rate(tally, random_u32(bits), start, start + random_u32(bits));
    }
    expect_no_differences(tally, 1'500'000);
}

// The megabytes each benchmark really rates its lines from: g × 1024 for a
// sweep line, g × 2048 for Copy and Scale, g × 3072 for Add and Triad.
std::uint32_t random_gigabytes_per_pass(Random& bits)
{
    return random_below(bits, 2) == 0 ? random_below(bits, 65) : random_below(bits, 1398102);
}

TEST(ExtendedOracle, RatesTheProgramProduces)
{
    Random bits(seed);
    Tally tally;
    for (int round = 0; round < 100; ++round) {
        const std::uint32_t g = round < 16 ? static_cast<std::uint32_t>(round) : random_gigabytes_per_pass(bits);
        for (const std::uint32_t megabytes_per_gigabyte : {1024U, 2048U, 3072U}) {
            const std::uint32_t megabytes_moved = g * megabytes_per_gigabyte;
            for (std::uint32_t elapsed_units = 0; elapsed_units <= 4000; ++elapsed_units) {
                compare_rate(tally, megabytes_moved, 0, elapsed_units);
            }
            for (int i = 0; i < 100; ++i) { // long runs, and the clock's wrap
                compare_rate(tally, megabytes_moved, 0, random_u32(bits));
            }
        }
    }
    expect_no_differences(tally, 100 * 3 * 4101);
}

TEST(ExtendedOracle, AveragesFormedAsTheKernelsFormThem)
{
    // Copy + Scale rounded to a double, then Add (a double) and the
    // unrounded Triad added, each sum rounded to 64 bits, then a quarter.
    Random bits(seed);
    Tally sums;
    Tally averages;
    for (int i = 0; i < 400'000; ++i) {
        const std::uint32_t g = random_gigabytes_per_pass(bits);
        std::uint32_t units[4];
        for (std::uint32_t& elapsed_units : units) {
            elapsed_units = random_below(bits, 16) == 0 ? random_u32(bits) : random_below(bits, 3000);
        }
        const double copy = extended_to_double(compute_rate(g * 2048, 0, units[0]));
        const double scale = extended_to_double(compute_rate(g * 2048, 0, units[1]));
        const double add = extended_to_double(compute_rate(g * 3072, 0, units[2]));
        const Extended triad = compute_rate(g * 3072, 0, units[3]);
        const auto x87_copy = static_cast<double>(x87_rate(g * 2048, units[0]));
        const auto x87_scale = static_cast<double>(x87_rate(g * 2048, units[1]));
        const auto x87_add = static_cast<double>(x87_rate(g * 3072, units[2]));
        const long double x87_triad = x87_rate(g * 3072, units[3]);
        const long double x87_sum = static_cast<long double>(x87_copy + x87_scale) + x87_add + x87_triad;

        const auto inputs = [&] {
            return "g " + std::to_string(g) + ", units " + std::to_string(units[0]) + " " + std::to_string(units[1])
                + " " + std::to_string(units[2]) + " " + std::to_string(units[3]);
        };
        const Extended sum
            = extended_add(extended_add(extended_from_double(copy + scale), extended_from_double(add)), triad);
        compare(sums, sum, x87_sum, inputs);
        const double average = flow_average(copy, scale, add, triad);
        const auto x87_average = static_cast<double>(x87_sum * 0.25L);
        note(averages, same_double(average, x87_average) && rate_text(average) == rate_text(x87_average), inputs,
             rate_text(average), rate_text(x87_average));
    }
    expect_no_differences(sums, 400'000);
    expect_no_differences(averages, 400'000);
}

// The operations on operands no rate reaches: every exponent distance of a
// sum, sticky bits and ties, quotients of any two significands, and doubles
// rounded at the edges of their range.
TEST(ExtendedOracle, OperationsOnRandomOperands)
{
    Random bits(seed);
    Tally tally;
    for (int i = 0; i < 300'000; ++i) {
        // Exponent distances from 0 to past the 128 bits of a sum's room.
        const Extended augend = random_number(bits, -100, 100);
        const Extended addend = random_number(bits, augend.exponent - 150, augend.exponent + 150);
        compare_value(tally, extended_add(augend, addend), to_x87(augend) + to_x87(addend),
                      [&] { return describe(augend) + " + " + describe(addend); });

        const Extended divisor = random_number(bits, -100, 100);
        compare_value(tally, extended_divide(augend, divisor), to_x87(augend) / to_x87(divisor),
                      [&] { return describe(augend) + " / " + describe(divisor); });

        // From far below the least subnormal double to past the largest.
        const Extended value = random_number(bits, -1200, 1100);
        compare_value(tally, extended_quarter(value), to_x87(value) * 0.25L,
                      [&] { return "a quarter of " + describe(value); });

        const double exact = std::ldexp(static_cast<double>(bits() >> 11), random_between(bits, -1150, 1000));
        compare_value(tally, extended_from_double(exact), static_cast<long double>(exact),
                      [&] { return "the double " + std::to_string(exact); });
    }
    expect_no_differences(tally, 1'200'000);
}

// Significands at the edges of rounding: just above a power of two (a tie
// decided by its last bit alone), all ones, and the tie and its neighbours
// where a double rounds (the 11 bits below a double's 53).
TEST(ExtendedOracle, OperationsOnEdgeSignificands)
{
    const std::uint64_t significands[] = {
        0x8000000000000000, 0x8000000000000001, 0x8000000000000002, 0x8000000000000003, 0xC000000000000000,
        0xC000000000000001, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x80000000000003FF, 0x8000000000000400,
        0x8000000000000401, 0x8000000000000C00, 0xFFFFFFFFFFFFFC00,
    };
    Tally tally;
    for (const std::uint64_t left_significand : significands) {
        for (const std::uint64_t right_significand : significands) {
            const Extended left{ExtendedKind::number, left_significand, 0};
            for (std::int32_t distance = 0; distance <= 130; ++distance) {
                const Extended right{ExtendedKind::number, right_significand, -distance};
                compare_value(tally, extended_add(left, right), to_x87(left) + to_x87(right),
                              [&] { return describe(left) + " + " + describe(right); });
            }
            const Extended right{ExtendedKind::number, right_significand, 0};
            compare_value(tally, extended_divide(left, right), to_x87(left) / to_x87(right),
                          [&] { return describe(left) + " / " + describe(right); });
        }
        // Across the least subnormal double, the least normal one and the largest.
        for (const std::int32_t leading_exponent :
             {-1140, -1076, -1075, -1074, -1073, -1023, -1022, -1021, 1023, 1024}) {
            for (std::int32_t step = -2; step <= 2; ++step) {
                const Extended value{ExtendedKind::number, left_significand, leading_exponent + step - 63};
                compare_value(tally, value, to_x87(value), [&] { return describe(value); });
            }
        }
    }
    expect_no_differences(tally, 13 * 13 * 132 + 13 * 50);
}

TEST(ExtendedOracle, InfinitiesAndNotANumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double operands[] = {0.0, 1.0, 3.5, inf, nan};
    Tally tally;
    for (const double left : operands) {
        for (const double right : operands) {
            const auto inputs = [&] { return std::to_string(left) + ", " + std::to_string(right); };
            const Extended ours_left = extended_from_double(left);
            const Extended ours_right = extended_from_double(right);
            compare(tally, extended_add(ours_left, ours_right), static_cast<long double>(left) + right, inputs);
            compare(tally, extended_divide(ours_left, ours_right), static_cast<long double>(left) / right, inputs);
        }
    }
    expect_no_differences(tally, 50);
}

} // namespace

#else

TEST(ExtendedOracle, NeedsX87)
{
    GTEST_SKIP() << "the oracle, the x87 long double with its 64-bit significand, exists on x86-64 only";
}

#endif
