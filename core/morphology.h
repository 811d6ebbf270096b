#pragma once

#include <cstdint>

namespace lumivex {

// Binary morphology with the 3 x 3 cross, black as the foreground. Only pure black (0, 0, 0)
// and pure white (255, 255, 255) pixels take part; every other pixel keeps its value and never
// counts as a neighbour of either kind.

// Dilation row kernel: a pure-white pixel with a pure-black edge neighbour becomes pure black.
void dilateRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width);

// Erosion row kernel: a pure-black pixel with a pure-white edge neighbour becomes pure white.
void erodeRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width);

}  // namespace lumivex
