#pragma once

#include <cstdint>

#include "core/store_instructions.h"

namespace lumivex {

// The AVX-512 variants of the gray and threshold row kernels (core/gray_vectors.h), for the
// dispatch of point_ops.cpp; they need AVX-512 VNNI besides the sets that Avx512 names.
void grayRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width,
                   StoreInstructions stores);
void thresholdRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width, int threshold,
                        StoreInstructions stores);

}  // namespace lumivex
