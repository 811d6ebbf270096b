#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace lumivex {

// The gray value of a pixel: 0.3·R + 0.59·G + 0.11·B evaluated in the 80-bit extended format
// (64-bit significand, each product and sum rounded to nearest, ties to even, in the order
// R·0.3, G·0.59, their sum, B·0.11, the final sum), then rounded to the nearest integer with
// ties to even. About 1 % of all colours lie on a half, and the rounding steps decide them.

// The evaluation with the compiler's long double; exact only where hasNativeExtended().
std::uint8_t grayValueNative(int red, int green, int blue);

// The same rounding steps carried out in integer arithmetic, independent of the FPU.
std::uint8_t grayValueSoftware(int red, int green, int blue);

// True when long double is the 80-bit extended format, so that grayValueNative is exact.
constexpr bool hasNativeExtended() {
    return std::numeric_limits<long double>::digits == 64;
}

// The step-by-step evaluation: native where available, software elsewhere.
std::uint8_t grayValueReference(int red, int green, int blue);

// For every (red, green), bit k tells whether the halfway colour with blue = b0 + 100·k
// rounds up, where b0 < 100 is the blue that puts 30·R + 59·G + 11·B on a ...50 ending.
using HalfwayTable = std::array<std::uint8_t, 256 * 256>;
const HalfwayTable& halfwayTable();

// For a halfway colour (30·R + 59·G + 11·B ending in 50): 1 when its gray value is the upper of
// the two integers, 0 when the lower.
inline unsigned halfwayRoundsUp(const HalfwayTable& halfway, unsigned red, unsigned green,
                                unsigned blue) {
    return (halfway[red * 256 + green] >> (blue / 100)) & 1u;
}

// The gray value from integer arithmetic and the halfway table; equal to grayValueReference
// for every colour.
inline std::uint8_t grayValue(const HalfwayTable& halfway, unsigned red, unsigned green,
                              unsigned blue) {
    const unsigned hundredfold = 30 * red + 59 * green + 11 * blue;
    unsigned gray = (hundredfold + 50) / 100;
    if (hundredfold % 100 == 50) {
        gray -= 1 - halfwayRoundsUp(halfway, red, green, blue);
    }
    return static_cast<std::uint8_t>(gray);
}

inline std::uint8_t grayValue(int red, int green, int blue) {
    return grayValue(halfwayTable(), static_cast<unsigned>(red), static_cast<unsigned>(green),
                     static_cast<unsigned>(blue));
}

}  // namespace lumivex
