#pragma once

#include <cstdint>

#include "core/store_instructions.h"
#include "core/vector_clones.h"

// The 64-pixel kernels are written with GCC's vector built-ins; built by another compiler, the
// AVX2 kernels serve AVX-512 processors too.
#if LUMIVEX_X86_KERNELS && !defined(__clang__)
#define LUMIVEX_GRAY_VECTORS 1
#define LUMIVEX_GRAY_BODY(body) body
#else
#define LUMIVEX_GRAY_VECTORS 0
#define LUMIVEX_GRAY_BODY(body) nullptr
#endif

namespace lumivex {

// The AVX-512 variants of the gray and threshold row kernels (core/gray_vectors.h), the
// avx512 bodies of point_ops.cpp's kernels; they need AVX-512 VNNI besides the sets that Avx512
// names.
void grayRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width,
                   StoreInstructions stores);
void thresholdRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width, int threshold,
                        StoreInstructions stores);

}  // namespace lumivex
