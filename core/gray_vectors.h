#pragma once

// The gray and threshold row kernels on blocks of 64 pixels, written once in the compiler's
// 64-byte vector types: gray_avx512.cpp builds them with the AVX-512 instructions they are made
// for (kNative: byte permutes across the register, multiply-adds of bytes into double words,
// masked loads and stores), and the tests build them for AVX2 as well, where the same steps run
// on two registers a vector and the few instructions of AVX-512 alone have plain stand-ins.
//
// A block: 192 bytes of pixels, permuted into 16 double words of blue, green, red, x each, four
// vectors of them; one multiply-add a vector gives 30R + 59G + 11B + 50; the low words of those
// make two vectors of 16-bit sums, whose quotient and remainder by 100 are the rounded levels and
// the halfway test; the levels' low bytes make one vector, which three permutes spread into the
// 192 bytes of the target.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/gray_avx512.h"
#include "core/gray_value.h"
#include "core/store_instructions.h"
#include "core/wide_vectors.h"

#if LUMIVEX_GRAY_VECTORS

// Declares the compiler's built-in functions of every instruction set, which the native kernels
// call directly: an intrinsic could not be inlined into a template of no target of its own.
#include <immintrin.h>

namespace lumivex::wide::gray {

using Bytes = wide::Bytes<64>;
using Words = wide::Words<64>;
typedef std::uint32_t Dwords __attribute__((vector_size(64)));
// The element types that the compiler's AVX-512 built-in functions take.
typedef char Chars __attribute__((vector_size(64)));
typedef int Ints __attribute__((vector_size(64)));
typedef long long Quads __attribute__((vector_size(64)));
typedef long long HalfQuads __attribute__((vector_size(32)));

constexpr int kBlockPixels = 64;
constexpr std::size_t kBlockBytes = 3 * kBlockPixels;

// The byte tables of the permutes, as arrays that the kernels load as vectors.
using ByteTable = std::array<std::uint8_t, 64>;

// Vector k of a block's double words: pixel 16k + p in double word p, from the two source
// vectors that hold its bytes (0 and 1 for k < 2, 1 and 2 above); the fourth byte is weighed 0.
constexpr ByteTable pixelWordTable(int k) {
    ByteTable table{};
    const int base = k < 2 ? 0 : 64;
    for (int p = 0; p < 16; ++p) {
        for (int c = 0; c < 4; ++c) {
            table[static_cast<std::size_t>(4 * p + c)] =
                static_cast<std::uint8_t>(3 * (16 * k + p) + (c < 3 ? c : 0) - base);
        }
    }
    return table;
}

// Byte q of target vector v holds the level of pixel (64v + q) / 3.
constexpr ByteTable spreadTable(int v) {
    ByteTable table{};
    for (int q = 0; q < 64; ++q) {
        table[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>((64 * v + q) / 3);
    }
    return table;
}

// The even bytes of two vectors, first then second: the low bytes of their words.
constexpr ByteTable evenByteTable() {
    ByteTable table{};
    for (int q = 0; q < 64; ++q) {
        table[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(2 * q);
    }
    return table;
}

inline constexpr std::array<ByteTable, 4> kPixelWords = {pixelWordTable(0), pixelWordTable(1),
                                                         pixelWordTable(2), pixelWordTable(3)};
inline constexpr std::array<ByteTable, 3> kSpread = {spreadTable(0), spreadTable(1),
                                                     spreadTable(2)};
inline constexpr ByteTable kEvenBytes = evenByteTable();

LUMIVEX_KERNEL_INLINE Bytes table(const ByteTable& bytes) {
    return load<64>(bytes.data());
}

// The even words of two vectors, first then second: the low words of their double words.
LUMIVEX_KERNEL_INLINE Words lowWords(const Dwords& first, const Dwords& second) {
    const Words even = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
                        32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
    return __builtin_shuffle(reinterpret_cast<Words>(first), reinterpret_cast<Words>(second), even);
}

LUMIVEX_KERNEL_INLINE Bytes lowBytes(const Words& first, const Words& second) {
    return __builtin_shuffle(reinterpret_cast<Bytes>(first), reinterpret_cast<Bytes>(second),
                             table(kEvenBytes));
}

// Bits of the first `bytes` of a vector (at most 64).
constexpr std::uint64_t firstBytes(std::size_t bytes) {
    return bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
}

// The pixels of a block, `count` of them (1 to 64) at `in`, and zero bytes past them.
template <bool kNative>
struct BlockPixels {
    Bytes bytes[3];

    LUMIVEX_KERNEL_INLINE BlockPixels(const std::uint8_t* in, int count) {
        const std::size_t size = static_cast<std::size_t>(count) * 3;
        if (count == kBlockPixels) {
            for (std::size_t v = 0; v < 3; ++v) {
                bytes[v] = load<64>(in + 64 * v);
            }
        } else if constexpr (kNative) {
            for (std::size_t v = 0; v < 3; ++v) {
                const std::uint64_t mask = firstBytes(size > 64 * v ? size - 64 * v : 0);
                bytes[v] = reinterpret_cast<Bytes>(__builtin_ia32_loaddquqi512_mask(
                    reinterpret_cast<const char*>(in + 64 * v), Chars{}, mask));
            }
        } else {
            std::uint8_t block[kBlockBytes] = {};
            std::memcpy(block, in, size);
            for (std::size_t v = 0; v < 3; ++v) {
                bytes[v] = load<64>(block + 64 * v);
            }
        }
    }

    // 30R + 59G + 11B + 50 of pixels 16k to 16k + 15.
    LUMIVEX_KERNEL_INLINE Dwords roundedSums(int k) const {
        const Bytes words = __builtin_shuffle(bytes[k < 2 ? 0 : 1], bytes[k < 2 ? 1 : 2],
                                              table(kPixelWords[static_cast<std::size_t>(k)]));
        const Dwords fifty = Dwords{} + 50;
        if constexpr (kNative) {
            const Dwords weights = Dwords{} + (11 | 59 << 8 | 30 << 16);
            return reinterpret_cast<Dwords>(__builtin_ia32_vpdpbusd_v16si(
                reinterpret_cast<Ints>(fifty), reinterpret_cast<Ints>(words),
                reinterpret_cast<Ints>(weights)));
        } else {
            const Dwords samples = reinterpret_cast<Dwords>(words);
            return fifty + (samples & 0xFF) * 11 + (samples >> 8 & 0xFF) * 59 +
                   (samples >> 16 & 0xFF) * 30;
        }
    }

    // The rounded sums of the block's pixels, 32 a vector, in order.
    LUMIVEX_KERNEL_INLINE void roundedSums(Words (&sums)[2]) const {
        sums[0] = lowWords(roundedSums(0), roundedSums(1));
        sums[1] = lowWords(roundedSums(2), roundedSums(3));
    }
};

// Bit k: byte k of `bytes` is not 0.
template <bool kNative>
LUMIVEX_KERNEL_INLINE std::uint64_t nonzeroBytes(const Bytes& bytes) {
    if constexpr (kNative) {
        const Chars chars = reinterpret_cast<Chars>(bytes);
        return __builtin_ia32_ptestmb512(chars, chars, ~std::uint64_t{0});
    } else {
        std::uint64_t bits = 0;
        for (int k = 0; k < 64; ++k) {
            bits |= static_cast<std::uint64_t>(bytes[k] != 0) << k;
        }
        return bits;
    }
}

// Writes the bytes of `count` pixels (1 to 64) whose levels are `levels` at `out`; a whole block
// may be streamed, and then `out` is aligned to 64.
template <bool kNative>
LUMIVEX_KERNEL_INLINE void writeBlock(std::uint8_t* out, int count, bool streamed,
                                      const Bytes& levels) {
    Bytes bytes[3];
    for (std::size_t v = 0; v < 3; ++v) {
        bytes[v] = __builtin_shuffle(levels, table(kSpread[v]));
    }
    const std::size_t size = static_cast<std::size_t>(count) * 3;
    if (count == kBlockPixels && streamed) {
        for (std::size_t v = 0; v < 3; ++v) {
            if constexpr (kNative) {
                __builtin_ia32_movntdq512(reinterpret_cast<Quads*>(out + 64 * v),
                                          reinterpret_cast<Quads>(bytes[v]));
            } else {
                HalfQuads halves[2];
                std::memcpy(halves, &bytes[v], sizeof halves);
                __builtin_ia32_movntdq256(reinterpret_cast<HalfQuads*>(out + 64 * v), halves[0]);
                __builtin_ia32_movntdq256(reinterpret_cast<HalfQuads*>(out + 64 * v + 32),
                                          halves[1]);
            }
        }
    } else if (count == kBlockPixels) {
        for (std::size_t v = 0; v < 3; ++v) {
            store(out + 64 * v, bytes[v]);
        }
    } else if constexpr (kNative) {
        for (std::size_t v = 0; v < 3; ++v) {
            const std::uint64_t mask = firstBytes(size > 64 * v ? size - 64 * v : 0);
            __builtin_ia32_storedquqi512_mask(reinterpret_cast<char*>(out + 64 * v),
                                              reinterpret_cast<Chars>(bytes[v]), mask);
        }
    } else {
        std::uint8_t block[kBlockBytes];
        std::memcpy(block, bytes, sizeof block);
        std::memcpy(out, block, size);
    }
}

// Where a row's blocks begin: every 64 pixels from pixel 0, or, for streamed stores, from the
// first pixel that starts on a 64-byte boundary, with one shorter block before it.
struct RowBlocks {
    int width;
    int head;  // pixels before the aligned blocks; 0 without streamed stores

    RowBlocks(const std::uint8_t* target, int width, StoreInstructions stores) : width(width) {
        // Pixel x starts 3x bytes in, and 3 * 43 is 1 modulo 64.
        const std::size_t gap = (64 - reinterpret_cast<std::uintptr_t>(target) % 64) % 64;
        head = stores == StoreInstructions::Streamed ? static_cast<int>(gap * 43 % 64) : 0;
    }

    // The pixels of the block that starts at pixel x.
    int count(int x) const {
        return x < head ? std::min(head, width) - x : std::min(kBlockPixels, width - x);
    }
};

// The gray kernel takes a row in runs of up to kRunBlocks blocks: first the levels of the whole
// run, rounded up on the halves, then the halfway pixels that round down are set one lower, each
// by itself, then the run is written. Settled block by block, the halves would take a branch that
// about every other block of 64 pixels goes into at random.
constexpr int kRunBlocks = 8;

struct GrayRun {
    alignas(64) std::uint8_t levels[kRunBlocks][kBlockPixels];
    std::uint64_t halfway[kRunBlocks];  // bit k: pixel k of the block lies on a half
    int start[kRunBlocks];              // the blocks' first pixels in the row
    int count[kRunBlocks];              // their pixels, where not all 64
};

// t / 100 for 16-bit t of at most 25600: (t * 5243) >> 19, one high multiplication and a shift,
// where the compiler's division takes one shift more to be exact for any 16-bit t.
template <bool kNative>
LUMIVEX_KERNEL_INLINE Words quotientsBy100(const Words& t) {
    if constexpr (kNative) {
        typedef short ShortWords __attribute__((vector_size(64)));
        return reinterpret_cast<Words>(__builtin_ia32_pmulhuw512_mask(
                   reinterpret_cast<ShortWords>(t), reinterpret_cast<ShortWords>(Words{} + 5243),
                   ShortWords{}, ~0u)) >>
               3;
    } else {
        return t / 100;
    }
}

// The levels of a block, halves rounded up, and which of its pixels lie on a half.
template <bool kNative>
LUMIVEX_KERNEL_INLINE std::uint64_t blockLevels(const std::uint8_t* in, int count,
                                                std::uint8_t* levels) {
    Words sums[2];
    BlockPixels<kNative>(in, count).roundedSums(sums);
    const Words quotients[2] = {quotientsBy100<kNative>(sums[0]), quotientsBy100<kNative>(sums[1])};
    Words hundred = Words{} + 100;
    if constexpr (kNative) {
        // Hidden from the optimiser, which would otherwise multiply by 100 in five shifts and
        // adds where one multiplication does.
        __asm__("" : "+v"(hundred));
    }
    const Words remainders[2] = {sums[0] - quotients[0] * hundred,
                                 sums[1] - quotients[1] * hundred};
    store(levels, lowBytes(quotients[0], quotients[1]));
    // Zero pixels past a short block sum to 50, which is no half.
    return ~nonzeroBytes<kNative>(lowBytes(remainders[0], remainders[1]));
}

// Takes one level down on the run's halfway pixels whose gray value is the lower integer; bit b of
// `halfwayBlocks`: block b has a pixel on a half.
LUMIVEX_KERNEL_INLINE void settleHalfway(const std::uint8_t* source, GrayRun& run,
                                         std::uint32_t halfwayBlocks, const HalfwayTable& table) {
    for (; halfwayBlocks != 0; halfwayBlocks &= halfwayBlocks - 1) {
        const int b = __builtin_ctz(halfwayBlocks);
        const std::uint8_t* in = source + 3 * static_cast<std::size_t>(run.start[b]);
        for (std::uint64_t bits = run.halfway[b]; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctzll(bits);
            const std::uint8_t* pixel = in + 3 * k;
            run.levels[b][k] = static_cast<std::uint8_t>(
                run.levels[b][k] - 1 + halfwayRoundsUp(table, pixel[2], pixel[1], pixel[0]));
        }
    }
}

template <bool kNative>
LUMIVEX_KERNEL_INLINE void grayRow(const std::uint8_t* source, std::uint8_t* target, int width,
                                   StoreInstructions stores) {
    const HalfwayTable& table = halfwayTable();
    const RowBlocks blocks(target, width, stores);
    const bool streamed = stores == StoreInstructions::Streamed;
    GrayRun run;
    for (int x = 0; x < width;) {
        std::uint32_t halfwayBlocks = 0;
        if (x >= blocks.head && width - x >= kRunBlocks * kBlockPixels) {
            // A run of whole blocks, the most of any long row, with no sizes to work out.
            for (int b = 0; b < kRunBlocks; ++b) {
                run.start[b] = x + b * kBlockPixels;
                run.halfway[b] =
                    blockLevels<kNative>(source + 3 * static_cast<std::size_t>(run.start[b]),
                                         kBlockPixels, run.levels[b]);
                halfwayBlocks |= static_cast<std::uint32_t>(run.halfway[b] != 0) << b;
            }
            settleHalfway(source, run, halfwayBlocks, table);
            for (int b = 0; b < kRunBlocks; ++b) {
                writeBlock<kNative>(target + 3 * static_cast<std::size_t>(run.start[b]),
                                    kBlockPixels, streamed, load<64>(run.levels[b]));
            }
            x += kRunBlocks * kBlockPixels;
            continue;
        }
        int runBlocks = 0;
        for (; runBlocks < kRunBlocks && x < width; ++runBlocks) {
            const int count = blocks.count(x);
            run.start[runBlocks] = x;
            run.count[runBlocks] = count;
            run.halfway[runBlocks] = blockLevels<kNative>(source + 3 * static_cast<std::size_t>(x),
                                                          count, run.levels[runBlocks]);
            halfwayBlocks |= static_cast<std::uint32_t>(run.halfway[runBlocks] != 0) << runBlocks;
            x += count;
        }
        settleHalfway(source, run, halfwayBlocks, table);
        for (int b = 0; b < runBlocks; ++b) {
            writeBlock<kNative>(target + 3 * static_cast<std::size_t>(run.start[b]), run.count[b],
                                streamed, load<64>(run.levels[b]));
        }
    }
}

// With s = 30R + 59G + 11B, the gray value exceeds T exactly where s > 100T + 50, except for
// s = 100T + 50, a halfway pixel whose rounding decides; the sums here carry 50 more.
inline std::uint16_t roundedThresholdLimit(int threshold) {
    return static_cast<std::uint16_t>(100 * std::clamp(threshold, -1, 255) + 100);
}

template <bool kNative>
LUMIVEX_KERNEL_INLINE void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width,
                                        int threshold, StoreInstructions stores) {
    const HalfwayTable& table = halfwayTable();
    const RowBlocks blocks(target, width, stores);
    const bool streamed = stores == StoreInstructions::Streamed;
    const Words limit = Words{} + roundedThresholdLimit(threshold);
    for (int x = 0; x < width;) {
        const int count = blocks.count(x);
        const std::uint8_t* in = source + 3 * static_cast<std::size_t>(x);
        Words sums[2];
        BlockPixels<kNative>(in, count).roundedSums(sums);
        Bytes white = lowBytes(reinterpret_cast<Words>(sums[0] > limit),
                               reinterpret_cast<Words>(sums[1] > limit));
        const std::uint64_t onLimit = nonzeroBytes<kNative>(lowBytes(
            reinterpret_cast<Words>(sums[0] == limit), reinterpret_cast<Words>(sums[1] == limit)));
        if (onLimit != 0) {
            // On the limit the gray value is T + 1 where it rounds up, T where it rounds down.
            alignas(64) std::uint8_t levels[kBlockPixels];
            store(levels, white);
            for (std::uint64_t bits = onLimit; bits != 0; bits &= bits - 1) {
                const int k = __builtin_ctzll(bits);
                const std::uint8_t* pixel = in + 3 * k;
                levels[k] = halfwayRoundsUp(table, pixel[2], pixel[1], pixel[0]) ? 0xFF : 0;
            }
            white = load<64>(levels);
        }
        writeBlock<kNative>(target + 3 * static_cast<std::size_t>(x), count, streamed, white);
        x += count;
    }
}

}  // namespace lumivex::wide::gray

#endif
