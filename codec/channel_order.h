#pragma once

#include <cstddef>
#include <cstdint>

namespace lumivex {

// Copies `pixels` 3-byte pixels from `in` to `out` with the first and third bytes exchanged:
// the files' red, green, blue to the image's blue, green, red, and back.
inline void swapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < 3 * pixels; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

}  // namespace lumivex
