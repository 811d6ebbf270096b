#include "core/point_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/avx2_pixels.h"
#include "core/byte_size.h"
#include "core/gray_avx512.h"
#include "core/gray_value.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// Pixels handled per pass, so that the flags of one pass stay in the first-level cache.
constexpr int kChunkPixels = 1024;

LUMIVEX_KERNEL_INLINE void setPixel(std::uint8_t* pixel, std::uint8_t level) {
    pixel[0] = level;
    pixel[1] = level;
    pixel[2] = level;
}

// With s = 30R + 59G + 11B, the gray value exceeds T exactly where s > 100T + 50, except for
// s = 100T + 50, a halfway pixel whose rounding decides.
std::int16_t thresholdLimit(int threshold) {
    return static_cast<std::int16_t>(100 * std::clamp(threshold, -1, 255) + 50);
}

// Runs of up to kChunkPixels pixels go through `rule(in, out, flags, count)`, a loop the
// vectoriser takes, which writes every pixel and flags the few it cannot decide; then
// `fix(in, out)` rewrites each flagged pixel.
template <class Rule, class Fix>
LUMIVEX_KERNEL_INLINE void withFixups(const std::uint8_t* source, std::uint8_t* target, int width,
                                      Rule rule, Fix fix) {
    alignas(8) std::uint8_t flags[kChunkPixels + 8];
    for (int start = 0; start < width; start += kChunkPixels) {
        const int count = std::min(kChunkPixels, width - start);
        const std::uint8_t* in = source + pixelBytes(start);
        std::uint8_t* out = target + pixelBytes(start);
        rule(in, out, flags, count);
        std::memset(flags + count, 0, 8);
        for (int x = 0; x < count; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, flags + x, sizeof word);
            for (int k = x; word != 0 && k < x + 8; ++k) {
                if (flags[k] != 0) {
                    fix(in + pixelBytes(k), out + pixelBytes(k));
                }
            }
        }
    }
}

LUMIVEX_KERNEL_INLINE void grayRowPlain(const std::uint8_t* source, std::uint8_t* target, int width,
                                        StoreInstructions) {
    const HalfwayTable& halfway = halfwayTable();
    withFixups(
        source, target, width,
        [](const std::uint8_t* in, std::uint8_t* out, std::uint8_t* flags, int count) {
            // Integer rounding of the hundredfold sum: exact but on the halfway pixels.
            for (int x = 0; x < count; ++x) {
                const std::uint8_t* pixel = in + pixelBytes(x);
                const auto sum =
                    static_cast<std::uint16_t>(30 * pixel[2] + 59 * pixel[1] + 11 * pixel[0] + 50);
                const auto level = static_cast<std::uint16_t>(sum / 100);
                flags[x] = static_cast<std::uint16_t>(sum - 100 * level) == 0;
                setPixel(out + pixelBytes(x), static_cast<std::uint8_t>(level));
            }
        },
        [&halfway](const std::uint8_t* in, std::uint8_t* out) {
            setPixel(out, grayValue(halfway, in[2], in[1], in[0]));
        });
}

LUMIVEX_KERNEL_INLINE void thresholdRowPlain(const std::uint8_t* source, std::uint8_t* target,
                                             int width, int threshold, StoreInstructions) {
    const std::int16_t limit = thresholdLimit(threshold);
    const HalfwayTable& halfway = halfwayTable();
    withFixups(
        source, target, width,
        [limit](const std::uint8_t* in, std::uint8_t* out, std::uint8_t* flags, int count) {
            for (int x = 0; x < count; ++x) {
                const std::uint8_t* pixel = in + pixelBytes(x);
                const auto sum =
                    static_cast<std::int16_t>(30 * pixel[2] + 59 * pixel[1] + 11 * pixel[0]);
                flags[x] = sum == limit;
                setPixel(out + pixelBytes(x), sum > limit ? 255 : 0);
            }
        },
        [&halfway, threshold](const std::uint8_t* in, std::uint8_t* out) {
            setPixel(out, grayValue(halfway, in[2], in[1], in[0]) > threshold ? 255 : 0);
        });
}

LUMIVEX_KERNEL_INLINE void invertRowPlain(const std::uint8_t* source, std::uint8_t* target,
                                          int width, StoreInstructions) {
    const std::size_t bytes = pixelBytes(width);
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = static_cast<std::uint8_t>(~source[i]);
    }
}

#if LUMIVEX_X86_KERNELS

// 30R + 59G + 11B of 32 pixels as 16-bit lanes, in two vectors that pack (packus or packs,
// first then second) into the pixels' order: one multiply-add weighs blue, green, red, 0 by 11,
// 59, 30, 0 into two words, and adding the pairs makes the sums.
struct HundredfoldSums {
    __m256i first;
    __m256i second;
};

LUMIVEX_AVX2_INLINE HundredfoldSums hundredfoldSums(const std::uint8_t* in) {
    const avx2::PixelWords pixels = avx2::loadPixelWords(in);
    const __m256i weights = _mm256_set1_epi32(11 | 59 << 8 | 30 << 16);
    const auto weighed = [&](int k) LUMIVEX_AVX2_LAMBDA {
        return _mm256_maddubs_epi16(pixels.vectors[k], weights);
    };
    return {_mm256_hadd_epi16(weighed(0), weighed(1)), _mm256_hadd_epi16(weighed(2), weighed(3))};
}

// (s + 50) / 100 of 16-bit sums s, exact but on the halfway pixels, where (s + 50) % 100 is 0
// and `halfwayLanes` is set; for s + 50 <= 25550 the quotient is (s + 50) * 5243 >> 19.
LUMIVEX_AVX2_INLINE __m256i roundedLevels(__m256i sums, __m256i& halfwayLanes) {
    const __m256i rounded = _mm256_add_epi16(sums, _mm256_set1_epi16(50));
    const __m256i levels =
        _mm256_srli_epi16(_mm256_mulhi_epu16(rounded, _mm256_set1_epi16(5243)), 3);
    // Hidden from the optimiser, which would otherwise multiply by 100 in five shifts and adds
    // where one multiplication does.
    __m256i hundred = _mm256_set1_epi16(100);
    __asm__("" : "+x"(hundred));
    halfwayLanes = _mm256_cmpeq_epi16(_mm256_mullo_epi16(levels, hundred), rounded);
    return levels;
}

// For the halfway pixels of a block (bit k of `halfwayPixels` for pixel k), those whose gray
// value is the upper of the two integers.
LUMIVEX_AVX2_INLINE unsigned halfwayRoundingUp(const std::uint8_t* in, unsigned halfwayPixels,
                                               const HalfwayTable& halfway) {
    unsigned up = 0;
    for (; halfwayPixels != 0; halfwayPixels &= halfwayPixels - 1) {
        const int k = __builtin_ctz(halfwayPixels);
        const std::uint8_t* pixel = in + pixelBytes(k);
        up |= halfwayRoundsUp(halfway, pixel[2], pixel[1], pixel[0]) << k;
    }
    return up;
}

// 0xFF in byte k where bit k of `bits` is set, 0 elsewhere.
LUMIVEX_AVX2_INLINE __m256i bytesOfBits(unsigned bits) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                             2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// The AVX2 gray kernel goes along a row in runs of up to kGrayRunPixels pixels. While one run is
// written, the levels of the next are computed, rounded up on the halves, and then its halfway
// pixels that round down are set one lower, each by itself: settling them inside the 32-pixel
// blocks would take a branch that one block in four goes into at random.
constexpr int kGrayRunPixels = 512;

struct GrayRun {
    int start;  // the run's first pixel in the row
    int count;  // pixels, at least 32
    // Bit k of word w: pixel 32w + k of the run lies on a half. Zero at first, so that no word
    // past a short run is read unset.
    alignas(32) std::uint32_t halfway[kGrayRunPixels / 32] = {};
    alignas(32) std::uint8_t levels[kGrayRunPixels];

    int blocks() const { return (count + 31) / 32; }
};

// The run from pixel `start` of a row `width` long: a rest under 32 pixels stays with the run
// before it, which leaves 32 pixels or more over for a run of its own.
void beginGrayRun(GrayRun& run, int start, int width) {
    run.start = start;
    run.count = std::min(kGrayRunPixels, width - start);
    const int rest = width - start - run.count;
    if (rest > 0 && rest < 32) {
        run.count -= 32;
    }
}

// Levels of the 32 pixels at `in`, halves rounded up, into `levels`; bit k of the result: pixel k
// lies on a half.
LUMIVEX_AVX2_INLINE unsigned blockLevels(const std::uint8_t* in, std::uint8_t* levels) {
    const HundredfoldSums sums = hundredfoldSums(in);
    __m256i halfwayFirst, halfwaySecond;
    const __m256i first = roundedLevels(sums.first, halfwayFirst);
    const __m256i second = roundedLevels(sums.second, halfwaySecond);
    avx2::store(levels, _mm256_packus_epi16(first, second));
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_packs_epi16(halfwayFirst, halfwaySecond)));
}

// Block `block` of the run: its pixels from 32 * block on. A last block shorter than 32 pixels is
// computed from 32 pixels before the run's end, and only its own pixels are noted.
LUMIVEX_AVX2_INLINE void runBlockLevels(const std::uint8_t* source, GrayRun& run, int block) {
    const int x = 32 * block;
    const int from = std::min(x, run.count - 32);
    const unsigned halfway =
        blockLevels(source + pixelBytes(run.start + from), run.levels + from) >> (x - from);
    run.halfway[block] = halfway;
}

// Takes one level down on the run's halfway pixels whose gray value is the lower integer.
LUMIVEX_AVX2_INLINE void settleHalfway(const std::uint8_t* source, GrayRun& run,
                                       const HalfwayTable& table) {
    // Bit w: word w is 0. Found for the run at once, which costs less than block by block.
    static_assert(kGrayRunPixels == 16 * 32, "two vectors of eight words");
    const auto emptyWords = [&](int first) LUMIVEX_AVX2_LAMBDA {
        const __m256i words =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(run.halfway + first));
        return static_cast<std::uint32_t>(_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(words, _mm256_setzero_si256()))));
    };
    const std::uint32_t runWords = (std::uint32_t{1} << run.blocks()) - 1;
    const std::uint8_t* in = source + pixelBytes(run.start);
    for (std::uint32_t words = runWords & ~(emptyWords(0) | emptyWords(8) << 8); words != 0;
         words &= words - 1) {
        const int w = __builtin_ctz(words);
        for (std::uint32_t bits = run.halfway[w]; bits != 0; bits &= bits - 1) {
            const int x = 32 * w + __builtin_ctz(bits);
            const std::uint8_t* pixel = in + pixelBytes(x);
            run.levels[x] = static_cast<std::uint8_t>(
                run.levels[x] - 1 + halfwayRoundsUp(table, pixel[2], pixel[1], pixel[0]));
        }
    }
}

LUMIVEX_AVX2_INLINE void grayRowAvx2(const std::uint8_t* source, std::uint8_t* target, int width,
                                     StoreInstructions stores) {
    if (width < 32) {
        grayRowPlain(source, target, width, stores);
        return;
    }
    const HalfwayTable& table = halfwayTable();
    GrayRun runs[2];
    GrayRun* current = &runs[0];
    GrayRun* coming = &runs[1];
    beginGrayRun(*current, 0, width);
    for (int block = 0; block < current->blocks(); ++block) {
        runBlockLevels(source, *current, block);
    }
    settleHalfway(source, *current, table);
    for (;;) {
        const int end = current->start + current->count;
        int comingBlocks = 0;
        if (end < width) {
            beginGrayRun(*coming, end, width);
            comingBlocks = coming->blocks();
        }
        // The coming run's blocks go between the current run's stores, so that reading the
        // source and writing the target overlap.
        int block = 0;
        const GrayRun& written = *current;
        avx2::writePixelBlocks(target + pixelBytes(written.start), written.count, stores,
                               [&](int x) LUMIVEX_AVX2_LAMBDA {
                                   if (block < comingBlocks) {
                                       runBlockLevels(source, *coming, block++);
                                   }
                                   return avx2::spreadToPixels(avx2::load(written.levels + x));
                               });
        if (comingBlocks == 0) {
            return;
        }
        for (; block < comingBlocks; ++block) {
            runBlockLevels(source, *coming, block);
        }
        settleHalfway(source, *coming, table);
        std::swap(current, coming);
    }
}

LUMIVEX_AVX2_INLINE void thresholdRowAvx2(const std::uint8_t* source, std::uint8_t* target,
                                          int width, int threshold, StoreInstructions stores) {
    if (width < 32) {
        thresholdRowPlain(source, target, width, threshold, stores);
        return;
    }
    const __m256i limit = _mm256_set1_epi16(thresholdLimit(threshold));
    const HalfwayTable& halfway = halfwayTable();
    avx2::writePixelBlocks(target, width, stores, [&](int x) LUMIVEX_AVX2_LAMBDA {
        const std::uint8_t* in = source + pixelBytes(x);
        const HundredfoldSums sums = hundredfoldSums(in);
        __m256i white = _mm256_packs_epi16(_mm256_cmpgt_epi16(sums.first, limit),
                                           _mm256_cmpgt_epi16(sums.second, limit));
        const auto halfwayPixels = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(
            _mm256_cmpeq_epi16(sums.first, limit), _mm256_cmpeq_epi16(sums.second, limit))));
        if (halfwayPixels != 0) {
            // On the limit the gray value is T + 1 where it rounds up, T where it rounds down.
            white =
                _mm256_or_si256(white, bytesOfBits(halfwayRoundingUp(in, halfwayPixels, halfway)));
        }
        return avx2::spreadToPixels(white);
    });
}

LUMIVEX_AVX2_INLINE void invertRowAvx2(const std::uint8_t* source, std::uint8_t* target, int width,
                                       StoreInstructions stores) {
    const std::size_t bytes = pixelBytes(width);
    if (bytes < 32) {
        invertRowPlain(source, target, width, stores);
        return;
    }
    avx2::writeBytes(target, 0, bytes, stores, [source](std::size_t i) LUMIVEX_AVX2_LAMBDA {
        return _mm256_xor_si256(avx2::load(source + i), _mm256_set1_epi8(-1));
    });
}

#endif

}  // namespace

void grayRow(const std::uint8_t* source, std::uint8_t* target, int width,
             StoreInstructions stores) {
    runKernel<KernelBodies<grayRowPlain, LUMIVEX_X86_BODY(grayRowAvx2),
                           LUMIVEX_GRAY_BODY(grayRowAvx512)>>(source, target, width, stores);
}

void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width, int threshold,
                  StoreInstructions stores) {
    runKernel<KernelBodies<thresholdRowPlain, LUMIVEX_X86_BODY(thresholdRowAvx2),
                           LUMIVEX_GRAY_BODY(thresholdRowAvx512)>>(source, target, width, threshold,
                                                                   stores);
}

void invertRow(const std::uint8_t* source, std::uint8_t* target, int width,
               StoreInstructions stores) {
    runKernel<KernelBodies<invertRowPlain, LUMIVEX_X86_BODY(invertRowAvx2)>>(source, target, width,
                                                                             stores);
}

}  // namespace lumivex
