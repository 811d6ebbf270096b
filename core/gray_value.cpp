/*
 * Computes a pixel's gray value with a rounding after every product and sum, either in long double
 * or by the same steps on a 64-bit significand and an exponent held in integers. The reference
 * picks one of the two at compile time from the width of long double. The halfway table is filled
 * by asking that reference about each colour whose weighted sum ends in 50, so that the integer
 * formula can look those cases up.
 */
#include "core/gray_value.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace lumivex {

namespace {

__extension__ typedef unsigned __int128 Wide;

// A non-negative number significand · 2^exponent of the extended format: the significand is
// 0 for zero, else it has its top bit (bit 63) set.
struct Extended {
    std::uint64_t significand;
    int exponent;
};

int bitLength(Wide n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    return high != 0 ? 128 - std::countl_zero(high)
                     : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
}

// Rounds the exact value n · 2^exponent to a 64-bit significand, ties to even.
Extended roundToExtended(Wide n, int exponent) {
    if (n == 0) {
        return {0, 0};
    }
    const int length = bitLength(n);
    if (length <= 64) {
        return {static_cast<std::uint64_t>(n << (64 - length)), exponent - (64 - length)};
    }
    const int shift = length - 64;
    Wide kept = n >> shift;
    const Wide rest = n & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    int resultExponent = exponent + shift;
    // Rounding up 64 one bits gives 2^64, one bit too long; it is even, so halving it loses
    // nothing.
    if (kept >> 64 != 0) {
        kept >>= 1;
        ++resultExponent;
    }
    return {static_cast<std::uint64_t>(kept), resultExponent};
}

// The extended value nearest to numerator / denominator (a positive decimal weight below 1).
constexpr Extended nearestExtended(std::uint64_t numerator, std::uint64_t denominator) {
    int scale = 0;
    // Stops at the first scale whose quotient reaches bit 63; the fraction is below 1, so that
    // quotient still fits 64 bits. For 3 / 10 the scale is 65, since 0.3 · 2^65 = 1.2 · 2^63.
    while ((Wide{numerator} << scale) / denominator < (Wide{1} << 63)) {
        ++scale;
    }
    const Wide scaled = Wide{numerator} << scale;
    Wide quotient = scaled / denominator;
    const Wide remainder = scaled % denominator;
    if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0)) {
        ++quotient;
    }
    return {static_cast<std::uint64_t>(quotient), -scale};
}

constexpr Extended kRedWeight = nearestExtended(3, 10);
constexpr Extended kGreenWeight = nearestExtended(59, 100);
constexpr Extended kBlueWeight = nearestExtended(11, 100);

Extended multiply(int sample, Extended weight) {
    return roundToExtended(Wide{static_cast<std::uint64_t>(sample)} * weight.significand,
                           weight.exponent);
}

Extended add(Extended a, Extended b) {
    if (a.significand == 0) {
        return b;
    }
    if (b.significand == 0) {
        return a;
    }
    // The operand with the larger exponent is the one shifted left below, which drops no bits, so
    // the sum is rounded only once.
    if (a.exponent < b.exponent) {
        std::swap(a, b);
    }
    // For byte samples and these weights the exponents differ by a dozen at most, so the
    // aligned sum is exact in 128 bits.
    const int gap = a.exponent - b.exponent;
    assert(gap < 63);
    return roundToExtended((Wide{a.significand} << gap) + b.significand, b.exponent);
}

// Nearest integer to the value, ties to even.
std::uint8_t roundToInteger(Extended value) {
    if (value.significand == 0) {
        return 0;
    }
    assert(value.exponent < 0 && value.exponent > -128);
    const int fraction = -value.exponent;
    const Wide n = value.significand;
    Wide integer = fraction >= 128 ? 0 : n >> fraction;
    const Wide rest = n - (integer << fraction);
    // For green 1 alone, fraction is 64, integer 0 and half 2^63; the significand is about 1.18 ·
    // 2^63, so the result is 1.
    const Wide half = Wide{1} << (fraction - 1);
    if (rest > half || (rest == half && (integer & 1) != 0)) {
        ++integer;
    }
    return static_cast<std::uint8_t>(integer);
}

HalfwayTable makeHalfwayTable() {
    HalfwayTable table{};
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            int blue = 0;
            // Ends below 100, because 11 and 100 share no factor and blue therefore reaches every
            // ending. Red 0 and green 0 give blue 50, with the sum 550.
            while ((30 * red + 59 * green + 11 * blue) % 100 != 50) {
                ++blue;
            }
            std::uint8_t bits = 0;
            // A step of 100 in blue adds 1100 and keeps the ending 50, so at most three bits are
            // used: blue 50, 150 and 250 in that example.
            for (int k = 0; blue < 256; ++k, blue += 100) {
                const int hundredfold = 30 * red + 59 * green + 11 * blue;
                if (grayValueReference(red, green, blue) != hundredfold / 100) {
                    bits |= static_cast<std::uint8_t>(1u << k);
                }
            }
            table[red * 256 + green] = bits;
        }
    }
    return table;
}

}  // namespace

std::uint8_t grayValueNative(int red, int green, int blue) {
    long double sum = static_cast<long double>(red) * 0.3L;
    const long double greenPart = static_cast<long double>(green) * 0.59L;
    sum = sum + greenPart;
    const long double bluePart = static_cast<long double>(blue) * 0.11L;
    sum = sum + bluePart;
    // nearbyintl follows the current rounding mode, so ties go to even only while that mode is the
    // default, to nearest.
    return static_cast<std::uint8_t>(std::nearbyintl(sum));
}

std::uint8_t grayValueSoftware(int red, int green, int blue) {
    const Extended redPart = multiply(red, kRedWeight);
    const Extended greenPart = multiply(green, kGreenWeight);
    const Extended sum = add(redPart, greenPart);
    const Extended bluePart = multiply(blue, kBlueWeight);
    return roundToInteger(add(sum, bluePart));
}

std::uint8_t grayValueReference(int red, int green, int blue) {
    if constexpr (hasNativeExtended()) {
        return grayValueNative(red, green, blue);
    } else {
        return grayValueSoftware(red, green, blue);
    }
}

// Built on the first call, once even if several threads arrive together; later calls return the
// same table.
const HalfwayTable& halfwayTable() {
    static const HalfwayTable table = makeHalfwayTable();
    return table;
}

}  // namespace lumivex
