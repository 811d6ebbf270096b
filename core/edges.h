#pragma once

#include <cstdint>

#include "core/store_instructions.h"

namespace lumivex {

// Edge detection, each channel on its own: the output byte is max(clamp(V), clamp(H)) with
// both sums clamped to 0..255 (no absolute value), V the row below minus the row above.

// Sobel: V weights 1, 2, 1; H is the right column minus the left, weights 1, 2, 1.
void sobelRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width,
              StoreInstructions stores = StoreInstructions::Cached);

// Prewitt: V weights 1, 1, 1; H is the left column minus the right, weights 1, 1, 1.
void prewittRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                std::uint8_t* target, int width,
                StoreInstructions stores = StoreInstructions::Cached);

}  // namespace lumivex
