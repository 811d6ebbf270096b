#pragma once

// AVX2 registers between 32 pixels of three bytes and 32 bytes of one a pixel: the point
// kernels compute one byte a pixel and spread it, the morphology classifies pixels.

#include "core/avx2_row_writer.h"

#if LUMIVEX_X86_KERNELS

namespace lumivex::avx2 {

// 32 pixels as double words of blue, green, red, 0, in four vectors: vector k holds pixels 4k to
// 4k + 3 in its low lane and 16 + 4k to 19 + 4k in its high lane, so that packing them, k = 0
// and 1 then 2 and 3, and packing those two again gives the pixels in order.
struct PixelWords {
    __m256i vectors[4];
};

// Reads the 96 bytes of the pixels at `in` and no byte more: each lane's 12 bytes end where its
// 16 loaded bytes end, the very first lane excepted.
LUMIVEX_AVX2_INLINE PixelWords loadPixelWords(const std::uint8_t* in) {
    const __m256i spreadFirst =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                         4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i spread =
        _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1,  //
                         4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return {{_mm256_shuffle_epi8(loadLanes(in, in + 44), spreadFirst),
             _mm256_shuffle_epi8(loadLanes(in + 8, in + 56), spread),
             _mm256_shuffle_epi8(loadLanes(in + 20, in + 68), spread),
             _mm256_shuffle_epi8(loadLanes(in + 32, in + 80), spread)}};
}

// One byte a pixel, in order, from a 32-bit mask (0 or all ones) a pixel laid out as by
// loadPixelWords.
LUMIVEX_AVX2_INLINE __m256i packPixelMasks(const __m256i (&masks)[4]) {
    return _mm256_packs_epi16(_mm256_packs_epi32(masks[0], masks[1]),
                              _mm256_packs_epi32(masks[2], masks[3]));
}

// Each of 32 bytes three times: the 96 bytes of 32 pixels whose three bytes are alike.
LUMIVEX_AVX2_INLINE PixelBlock spreadToPixels(__m256i levels) {
    const __m256i low = _mm256_permute2x128_si256(levels, levels, 0x00);
    const __m256i high = _mm256_permute2x128_si256(levels, levels, 0x11);
    const __m256i first = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                           5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i second =
        _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,  //
                         0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i third =
        _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,  //
                         10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    return {{_mm256_shuffle_epi8(low, first), _mm256_shuffle_epi8(levels, second),
             _mm256_shuffle_epi8(high, third)}};
}

}  // namespace lumivex::avx2

#endif
