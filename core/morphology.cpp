#include "core/morphology.h"

#include "core/avx2_row_writer.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// A pixel is pure white when the AND of its bytes is 255, pure black when their OR is 0.
LUMIVEX_KERNEL_INLINE void classifyPlain(const std::uint8_t* row, std::uint8_t* white,
                                         std::uint8_t* black, int width) {
    const std::size_t end = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    for (std::size_t i = 0; i < end; i += 3) {
        const std::uint8_t isWhite = (row[i] & row[i + 1] & row[i + 2]) == 255 ? 0xFF : 0;
        const std::uint8_t isBlack = (row[i] | row[i + 1] | row[i + 2]) == 0 ? 0xFF : 0;
        white[i] = white[i + 1] = white[i + 2] = isWhite;
        black[i] = black[i + 1] = black[i + 2] = isBlack;
    }
}

// The bytes of pixels 1 to W - 2 of the target: where the pixel is of class `from` and one of
// its four edge neighbours of class `to`, all three become `toLevel` (0 or 255, so the change
// is a mask on the source bytes); elsewhere the source stays.
struct MorphRow {
    const std::uint8_t* row;
    const std::uint8_t* from;
    const std::uint8_t* to;
    const std::uint8_t* toAbove;
    const std::uint8_t* toBelow;
    std::uint8_t toLevel;
};

LUMIVEX_KERNEL_INLINE void morphRowPlain(const MorphRow& m, std::uint8_t* target, int width,
                                         RowStores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const std::uint8_t changing =
            m.from[i] & (m.to[i - 3] | m.to[i + 3] | m.toAbove[i] | m.toBelow[i]);
        target[i] = static_cast<std::uint8_t>((m.row[i] & ~changing) | (changing & m.toLevel));
    }
}

#if LUMIVEX_X86_KERNELS

LUMIVEX_SSSE3 void classifySsse3(const std::uint8_t* row, std::uint8_t* white, std::uint8_t* black,
                                 int width) {
    classifyPlain(row, white, black, width);
}

LUMIVEX_SSSE3 void morphRowSsse3(const MorphRow& m, std::uint8_t* target, int width,
                                 RowStores stores) {
    morphRowPlain(m, target, width, stores);
}

// Ten pixels at a time, five in each 128-bit lane, whose bytes are each compared with the two
// other bytes of their pixel by shuffles within the lane. The low lane reads bytes 0 to 15 of
// the thirty, the high lane 14 to 29, so that no load passes them; each lane's last result byte
// has no meaning and is overwritten by the next store, or falls on the byte after the row.
LUMIVEX_AVX2 void classifyAvx2(const std::uint8_t* row, std::uint8_t* white, std::uint8_t* black,
                               int width) {
    const std::size_t end = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    if (end < 30) {
        classifyPlain(row, white, black, width);
        return;
    }
    const __m256i self = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15);
    const __m256i next = _mm256_setr_epi8(1, 2, 0, 4, 5, 3, 7, 8, 6, 10, 11, 9, 13, 14, 12, 15,  //
                                          2, 3, 1, 5, 6, 4, 8, 9, 7, 11, 12, 10, 14, 15, 13, 15);
    const __m256i last = _mm256_setr_epi8(2, 0, 1, 5, 3, 4, 8, 6, 7, 11, 9, 10, 14, 12, 13, 15,  //
                                          3, 1, 2, 6, 4, 5, 9, 7, 8, 12, 10, 11, 15, 13, 14, 15);
    const auto classifyTen = [&](std::size_t i) LUMIVEX_AVX2_LAMBDA {
        const __m256i bytes = avx2::loadLanes(row + i, row + i + 14);
        const __m256i a = _mm256_shuffle_epi8(bytes, self);
        const __m256i b = _mm256_shuffle_epi8(bytes, next);
        const __m256i c = _mm256_shuffle_epi8(bytes, last);
        const __m256i lowest = _mm256_min_epu8(a, _mm256_min_epu8(b, c));
        const __m256i highest = _mm256_max_epu8(a, _mm256_max_epu8(b, c));
        const __m256i isWhite = _mm256_cmpeq_epi8(lowest, _mm256_set1_epi8(-1));
        const __m256i isBlack = _mm256_cmpeq_epi8(highest, _mm256_setzero_si256());
        avx2::storeHalf(white + i, _mm256_castsi256_si128(isWhite));
        avx2::storeHalf(white + i + 15, _mm256_extracti128_si256(isWhite, 1));
        avx2::storeHalf(black + i, _mm256_castsi256_si128(isBlack));
        avx2::storeHalf(black + i + 15, _mm256_extracti128_si256(isBlack, 1));
    };
    std::size_t i = 0;
    for (; i + 30 <= end; i += 30) {
        classifyTen(i);
    }
    if (i < end) {
        classifyTen(end - 30);
    }
}

LUMIVEX_AVX2 void morphRowAvx2(const MorphRow& m, std::uint8_t* target, int width,
                               RowStores stores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    if (end < Image::kBytesPerPixel + 32) {
        morphRowPlain(m, target, width, stores);
        return;
    }
    const __m256i toLevel = _mm256_set1_epi8(static_cast<char>(m.toLevel));
    avx2::writeBytes(target, Image::kBytesPerPixel, end, stores,
                     [&m, toLevel](std::size_t i) LUMIVEX_AVX2_LAMBDA {
                         using avx2::load;
                         const __m256i neighbours = _mm256_or_si256(
                             _mm256_or_si256(load(m.to + i - 3), load(m.to + i + 3)),
                             _mm256_or_si256(load(m.toAbove + i), load(m.toBelow + i)));
                         const __m256i changing = _mm256_and_si256(load(m.from + i), neighbours);
                         return _mm256_or_si256(_mm256_andnot_si256(changing, load(m.row + i)),
                                                _mm256_and_si256(changing, toLevel));
                     });
}

#endif

void classify(const std::uint8_t* row, std::uint8_t* white, std::uint8_t* black, int width) {
    LUMIVEX_DISPATCH(classify, row, white, black, width);
}

void morphRow(const MorphRow& m, std::uint8_t* target, int width, RowStores stores) {
    LUMIVEX_DISPATCH(morphRow, m, target, width, stores);
}

}  // namespace

const Morphology::Classes& Morphology::classesOf(const std::uint8_t* row, int width,
                                                 const std::uint8_t* keep1,
                                                 const std::uint8_t* keep2) {
    const std::size_t size = static_cast<std::size_t>(width) * Image::kBytesPerPixel + 1;
    Classes* free = nullptr;
    for (Classes& classes : cache_) {
        if (classes.row == row && classes.white.size() == size) {
            return classes;
        }
        if (classes.row != keep1 && classes.row != keep2) {
            free = &classes;
        }
    }
    free->row = row;
    free->white.resize(size);
    free->black.resize(size);
    classify(row, free->white.data(), free->black.data(), width);
    return *free;
}

void Morphology::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width,
                            RowStores stores) {
    const Classes& up = classesOf(above, width, row, below);
    const Classes& centre = classesOf(row, width, above, below);
    const Classes& down = classesOf(below, width, above, row);
    if (kind_ == Kind::Dilate) {
        morphRow(
            {row, centre.white.data(), centre.black.data(), up.black.data(), down.black.data(), 0},
            target, width, stores);
    } else {
        morphRow({row, centre.black.data(), centre.white.data(), up.white.data(), down.white.data(),
                  255},
                 target, width, stores);
    }
}

}  // namespace lumivex
