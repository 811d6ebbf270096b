/*
 * Rewrites one image row at a time from three source rows, turning white pixels beside black ones
 * black, or the reverse. Each source row is first reduced to two byte masks, one for pure white
 * and one for pure black; the output row then comes from those masks and the source bytes by AND
 * and OR alone. The masks stay in a three-entry cache looked up by row address, so a step down the
 * image finds two rows there and classifies one. Both stages have a plain loop and an AVX2 body
 * that hands rows under 32 pixels back to the loop.
 */
#include "core/morphology.h"

#include "core/avx2_pixels.h"
#include "core/byte_size.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// A pixel is pure white when the AND of its bytes is 255, pure black when their OR is 0.
LUMIVEX_KERNEL_INLINE void classifyPlain(const std::uint8_t* row, std::uint8_t* white,
                                         std::uint8_t* black, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = row + pixelBytes(x);
        const std::uint8_t b = pixel[0];
        const std::uint8_t g = pixel[1];
        const std::uint8_t r = pixel[2];
        // One clear bit in any byte shows in the AND: 255, 255, 254 gives 254, so the pixel is not
        // white. Likewise 0, 0, 1 gives an OR of 1, so it is not black.
        white[x] = (b & g & r) == 255 ? 0xFF : 0;
        black[x] = (b | g | r) == 0 ? 0xFF : 0;
    }
}

// Pixels 1 to W - 2 of the target: where the pixel is of class `from` and one of its four edge
// neighbours of class `to`, all three bytes become `toLevel`; elsewhere the source stays.
struct MorphRow {
    const std::uint8_t* row;
    // The four class pointers stand at pixel 0 of their rows, and their bytes must be 0xFF or 0,
    // since they are used as bit masks.
    const std::uint8_t* from;
    const std::uint8_t* to;
    const std::uint8_t* toAbove;
    const std::uint8_t* toBelow;
    std::uint8_t toLevel;  // 0 or 255, so the change is a mask on each source byte
};

LUMIVEX_KERNEL_INLINE void morphRowPlain(const MorphRow& m, std::uint8_t* target, int width,
                                         StoreInstructions) {
    // Both side neighbours stay inside the row here; a width under 3 writes nothing.
    for (int x = 1; x < width - 1; ++x) {
        const std::uint8_t changing =
            m.from[x] & (m.to[x - 1] | m.to[x + 1] | m.toAbove[x] | m.toBelow[x]);
        // A source byte of 200 with changing 0 has keep 0xFF and set 0, so 200 stays. With
        // changing 0xFF, keep is 0 and the byte becomes toLevel.
        const std::uint8_t set = changing & m.toLevel;
        const auto keep = static_cast<std::uint8_t>(~changing);
        const std::uint8_t* in = m.row + pixelBytes(x);
        std::uint8_t* out = target + pixelBytes(x);
        out[0] = static_cast<std::uint8_t>((in[0] & keep) | set);
        out[1] = static_cast<std::uint8_t>((in[1] & keep) | set);
        out[2] = static_cast<std::uint8_t>((in[2] & keep) | set);
    }
}

#if LUMIVEX_X86_KERNELS

// 32 pixels at a time, each spread to a double word of blue, green, red and a fourth byte
// that is 0 for the black test and 255 for the white one.
LUMIVEX_AVX2_INLINE void classifyAvx2(const std::uint8_t* row, std::uint8_t* white,
                                      std::uint8_t* black, int width) {
    // The closing block below starts at width - 32, which would lie before a shorter row.
    if (width < 32) {
        classifyPlain(row, white, black, width);
        return;
    }
    const auto classifyBlock = [&](int x) LUMIVEX_AVX2_LAMBDA {
        const avx2::PixelWords pixels = avx2::loadPixelWords(row + pixelBytes(x));
        const __m256i allOnes = _mm256_set1_epi32(-1);
        const __m256i fourthByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        __m256i isWhite[4];
        __m256i isBlack[4];
        for (int k = 0; k < 4; ++k) {
            // Filling the fourth byte makes a white pixel 0xFFFFFFFF, so one 32-bit compare tests
            // its three colours together.
            isWhite[k] =
                _mm256_cmpeq_epi32(_mm256_or_si256(pixels.vectors[k], fourthByte), allOnes);
            isBlack[k] = _mm256_cmpeq_epi32(pixels.vectors[k], _mm256_setzero_si256());
        }
        avx2::store(white + x, avx2::packPixelMasks(isWhite));
        avx2::store(black + x, avx2::packPixelMasks(isBlack));
    };
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        classifyBlock(x);
    }
    // The rest is covered by a block that ends with the row: at width 70 the blocks start at 0, 32
    // and 38, and pixels 38 to 63 get the same classes twice.
    if (x < width) {
        classifyBlock(width - 32);
    }
}

// The same rule on 32 pixels at a time, whose changing mask is spread to their bytes. Pixels 0
// and W - 1 of the row are written too, with their source bytes.
LUMIVEX_AVX2_INLINE void morphRowAvx2(const MorphRow& m, std::uint8_t* target, int width,
                                      StoreInstructions stores) {
    // On this path pixels 0 and W - 1 of the target are left unwritten.
    if (width < 32) {
        morphRowPlain(m, target, width, stores);
        return;
    }
    const __m256i toLevel = _mm256_set1_epi8(static_cast<char>(m.toLevel));
    const __m256i notFirst =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i notLast =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0);
    avx2::writePixelBlocks(target, width, stores, [&](int x) LUMIVEX_AVX2_LAMBDA {
        using avx2::load;
        // At x = 0 the first load takes in the byte before the row, and at x = width - 32 the
        // second takes in the byte after it; the two extra class bytes keep both reads inside the
        // vectors.
        const __m256i neighbours =
            _mm256_or_si256(_mm256_or_si256(load(m.to + x - 1), load(m.to + x + 1)),
                            _mm256_or_si256(load(m.toAbove + x), load(m.toBelow + x)));
        __m256i changing = _mm256_and_si256(load(m.from + x), neighbours);
        // The byte outside the row may hold anything, so the end pixels are masked out and keep
        // their source bytes. At width 32 one block is both first and last, and both masks apply.
        if (x == 0) {
            changing = _mm256_and_si256(changing, notFirst);
        }
        if (x + 32 == width) {
            changing = _mm256_and_si256(changing, notLast);
        }
        const avx2::PixelBlock spread = avx2::spreadToPixels(changing);
        avx2::PixelBlock out;
        for (int k = 0; k < 3; ++k) {
            const __m256i source = load(m.row + pixelBytes(x) + 32 * k);
            out.bytes[k] = _mm256_or_si256(_mm256_andnot_si256(spread.bytes[k], source),
                                           _mm256_and_si256(spread.bytes[k], toLevel));
        }
        return out;
    });
}

#endif

void classify(const std::uint8_t* row, std::uint8_t* white, std::uint8_t* black, int width) {
    runKernel<KernelBodies<classifyPlain, LUMIVEX_X86_BODY(classifyAvx2)>>(row, white, black,
                                                                           width);
}

void morphRow(const MorphRow& m, std::uint8_t* target, int width, StoreInstructions stores) {
    runKernel<KernelBodies<morphRowPlain, LUMIVEX_X86_BODY(morphRowAvx2)>>(m, target, width,
                                                                           stores);
}

}  // namespace

const Morphology::Classes& Morphology::classesOf(const std::uint8_t* row, int width,
                                                 const std::uint8_t* keep1,
                                                 const std::uint8_t* keep2) {
    const std::size_t size = classBytes(width);
    Classes* free = nullptr;
    for (Classes& classes : cache_) {
        // A hit goes by address and size alone, so a source row must keep its bytes while its
        // classes are cached.
        if (classes.row == row && classes.white.size() == size) {
            return classes;
        }
        // Entries of the two other rows in use are spared. With each row in one entry, that leaves
        // at least one of the three to overwrite.
        if (classes.row != keep1 && classes.row != keep2) {
            free = &classes;
        }
    }
    free->row = row;
    free->white.resize(size);
    free->black.resize(size);
    classify(row, free->white.data() + 1, free->black.data() + 1, width);
    return *free;
}

void Morphology::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width,
                            StoreInstructions stores) {
    // These references point into the cache, so each call names the other two rows to keep them
    // from being overwritten. Going from rows 4, 5, 6 to 5, 6, 7, the first two calls hit and the
    // third replaces row 4.
    const Classes& up = classesOf(above, width, row, below);
    const Classes& centre = classesOf(row, width, above, below);
    const Classes& down = classesOf(below, width, above, row);
    const auto pixels = [](const std::vector<std::uint8_t>& classes) { return classes.data() + 1; };
    if (kind_ == Kind::Dilate) {
        morphRow({row, pixels(centre.white), pixels(centre.black), pixels(up.black),
                  pixels(down.black), 0},
                 target, width, stores);
    } else {
        morphRow({row, pixels(centre.black), pixels(centre.white), pixels(up.white),
                  pixels(down.white), 255},
                 target, width, stores);
    }
}

}  // namespace lumivex
