#pragma once

#include <cstdint>

#include "core/store_instructions.h"

namespace lumivex {

// Row kernels of the point commands: each reads `width` pixels from `source` and writes the
// same pixels to `target`, a row of another image.

// Grayscale: every byte of the pixel becomes its gray value.
void grayRow(const std::uint8_t* source, std::uint8_t* target, int width,
             StoreInstructions stores = StoreInstructions::Cached);

// Threshold: white (255) where the gray value exceeds `threshold`, black (0) elsewhere.
void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width, int threshold,
                  StoreInstructions stores = StoreInstructions::Cached);

// Inversion: every byte b becomes 255 - b.
void invertRow(const std::uint8_t* source, std::uint8_t* target, int width,
               StoreInstructions stores = StoreInstructions::Cached);

}  // namespace lumivex
