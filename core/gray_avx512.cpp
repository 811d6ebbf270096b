/*
 * Instantiates the gray and threshold row templates with kNative set, inside functions marked
 * LUMIVEX_AVX512 so that the inlined kernels can use those instructions; without
 * LUMIVEX_GRAY_VECTORS it defines neither function.
 */
#include "core/gray_avx512.h"

#include "core/gray_vectors.h"

namespace lumivex {

#if LUMIVEX_GRAY_VECTORS

LUMIVEX_AVX512 void grayRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width,
                                  StoreInstructions stores) {
    wide::gray::grayRow<true>(source, target, width, stores);
}

LUMIVEX_AVX512 void thresholdRowAvx512(const std::uint8_t* source, std::uint8_t* target, int width,
                                       int threshold, StoreInstructions stores) {
    wide::gray::thresholdRow<true>(source, target, width, threshold, stores);
}

#endif

}  // namespace lumivex
