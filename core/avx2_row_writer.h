#pragma once

// How the AVX2 row kernels walk a target row and write it, 32 bytes at a time: through the
// caches, or with streamed stores, which must be aligned to 32 bytes.

#include "core/vector_clones.h"

#if LUMIVEX_X86_KERNELS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/byte_size.h"
#include "core/store_instructions.h"

namespace lumivex::avx2 {

LUMIVEX_AVX2_INLINE __m256i load(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

LUMIVEX_AVX2_INLINE __m128i loadHalf(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The 16 bytes at `low` in the low lane, those at `high` in the high lane.
LUMIVEX_AVX2_INLINE __m256i loadLanes(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadHalf(low)), loadHalf(high), 1);
}

LUMIVEX_AVX2_INLINE void store(std::uint8_t* bytes, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
}

LUMIVEX_AVX2_INLINE void storeHalf(std::uint8_t* bytes, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

// `bytes` is aligned to 32.
LUMIVEX_AVX2_INLINE void stream(std::uint8_t* bytes, __m256i value) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(bytes), value);
}

// Writes bytes `begin` to `end` - 1 of `target` (end - begin >= 32): each 32 bytes from offset i
// on are vector(i). The first and the last vector may overlap their neighbours, whose bytes they
// write again with the same values; with streamed stores the vectors between them are aligned.
template <class Vector>
LUMIVEX_AVX2_INLINE void writeBytes(std::uint8_t* target, std::size_t begin, std::size_t end,
                                    StoreInstructions stores, const Vector& vector) {
    std::size_t i = begin;
    if (stores == StoreInstructions::Streamed) {
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(target + i) % 32;
        if (misalignment != 0) {
            store(target + i, vector(i));
            i += 32 - misalignment;
        }
        for (; i + 32 <= end; i += 32) {
            stream(target + i, vector(i));
        }
    } else {
        for (; i + 32 <= end; i += 32) {
            store(target + i, vector(i));
        }
    }
    if (i < end) {
        store(target + end - 32, vector(end - 32));
    }
}

// The 96 bytes of 32 pixels.
struct PixelBlock {
    __m256i bytes[3];
};

LUMIVEX_AVX2_INLINE void storeBlock(std::uint8_t* target, const PixelBlock& block) {
    store(target, block.bytes[0]);
    store(target + 32, block.bytes[1]);
    store(target + 64, block.bytes[2]);
}

LUMIVEX_AVX2_INLINE void streamBlock(std::uint8_t* target, const PixelBlock& block) {
    stream(target, block.bytes[0]);
    stream(target + 32, block.bytes[1]);
    stream(target + 64, block.bytes[2]);
}

// Writes the `width` pixels of a target row (width >= 32): the block of pixels x to x + 31 is
// block(x). A last block that would pass the end of the row ends at it instead, overlapping the
// one before; with streamed stores the blocks start where the row crosses a 32-byte boundary,
// and one block before them fills the head through the cache.
template <class Block>
LUMIVEX_AVX2_INLINE void writePixelBlocks(std::uint8_t* target, int width, StoreInstructions stores,
                                          const Block& block) {
    int x = 0;
    if (stores == StoreInstructions::Streamed) {
        // Pixel x starts 3x bytes in, and 3 * 11 is 1 modulo 32.
        const std::uintptr_t gap = (32 - reinterpret_cast<std::uintptr_t>(target) % 32) % 32;
        x = static_cast<int>(gap * 11 % 32);
        if (x != 0) {
            storeBlock(target, block(0));
        }
        for (; x + 32 <= width; x += 32) {
            streamBlock(target + pixelBytes(x), block(x));
        }
    } else {
        for (; x + 32 <= width; x += 32) {
            storeBlock(target + pixelBytes(x), block(x));
        }
    }
    if (x < width) {
        storeBlock(target + pixelBytes(width - 32), block(width - 32));
    }
}

}  // namespace lumivex::avx2

#endif
