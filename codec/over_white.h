#pragma once

#include <cstdint>

namespace lumivex {

// Transparent pixels composited over white, rounded once to the nearest 8-bit value. The
// divisors are odd, so no result is a tie.

// Colour c of alpha a, both 8-bit: (c a + 255 (255 - a)) / 255.
inline std::uint8_t overWhite8(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// Colour c of alpha a, both 16-bit, to 8 bits: (c a + 65535 (65535 - a)) / (65535 x 257).
inline std::uint8_t overWhite16(std::uint64_t c, std::uint64_t a) {
    constexpr std::uint64_t kDivisor = std::uint64_t{65535} * 257;
    const std::uint64_t twice = 2 * (c * a + 65535 * (65535 - a));
    return static_cast<std::uint8_t>((twice + kDivisor) / (2 * kDivisor));
}

// An opaque 16-bit sample to the nearest 8-bit value: c / 257.
inline std::uint8_t nearest8(std::uint32_t c) {
    return static_cast<std::uint8_t>((2 * c + 257) / 514);
}

}  // namespace lumivex
