#pragma once

#include <cstdint>

namespace lumivex::testing {

// A sample value for each place and channel, spread over all 32 bits with no pattern a reader
// could get right by accident; take it modulo the range a fixture needs.
inline std::uint32_t hashed(int x, int y, int c) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

}  // namespace lumivex::testing
