#include "core/median.h"

#include <algorithm>
#include <utility>

#include "core/avx2_row_writer.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

MedianWindow MedianWindowR{};
MedianWindow MedianWindowG{};
MedianWindow MedianWindowB{};

int selectionSortPass(std::int32_t* a, int i, int highest) {
    int exchanges = 0;
    for (int j = highest; j > i; --j) {
        if (a[j] < a[i]) {
            std::swap(a[i], a[j]);
            ++exchanges;
        }
    }
    return exchanges;
}

void SelectionSort(std::int32_t* a, int highest) {
    for (int i = 0; i < highest; ++i) {
        selectionSortPass(a, i, highest);
    }
}

namespace {

// By value, so that the vectoriser sees arithmetic rather than loads from a chosen address.
LUMIVEX_KERNEL_INLINE std::uint8_t min2(std::uint8_t a, std::uint8_t b) {
    return a < b ? a : b;
}
LUMIVEX_KERNEL_INLINE std::uint8_t max2(std::uint8_t a, std::uint8_t b) {
    return a < b ? b : a;
}

LUMIVEX_KERNEL_INLINE std::uint8_t median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return max2(min2(a, b), min2(max2(a, b), c));
}

// Output bytes handled per pass, so that the sorted columns stay in the first-level cache.
constexpr std::size_t kChunkBytes = 2048;

void fillWindow(MedianWindow& window, const std::uint8_t* above, const std::uint8_t* row,
                const std::uint8_t* below, std::size_t i) {
    const std::uint8_t* rows[3] = {above, row, below};
    for (int k = 0; k < 9; ++k) {
        window[k] = rows[k / 3][i + static_cast<std::size_t>(k % 3) * 3 - 3];
    }
}

// The median of a 3 x 3 window is the median of three: the largest column minimum, the median
// of the column medians and the smallest column maximum. Each column is sorted once and serves
// the three windows that contain it.
LUMIVEX_KERNEL_INLINE void medianRowPlain(const std::uint8_t* above, const std::uint8_t* row,
                                          const std::uint8_t* below, std::uint8_t* target,
                                          int width, RowStores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    std::uint8_t low[kChunkBytes + 6];
    std::uint8_t middle[kChunkBytes + 6];
    std::uint8_t high[kChunkBytes + 6];
    for (std::size_t start = Image::kBytesPerPixel; start < end; start += kChunkBytes) {
        const std::size_t count = std::min(kChunkBytes, end - start);
        const std::size_t first = start - 3;
        for (std::size_t j = 0; j < count + 6; ++j) {
            const std::uint8_t a = above[first + j];
            const std::uint8_t b = row[first + j];
            const std::uint8_t c = below[first + j];
            low[j] = min2(min2(a, b), c);
            middle[j] = median3(a, b, c);
            high[j] = max2(max2(a, b), c);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint8_t lows = max2(max2(low[j], low[j + 3]), low[j + 6]);
            const std::uint8_t middles = median3(middle[j], middle[j + 3], middle[j + 6]);
            const std::uint8_t highs = min2(min2(high[j], high[j + 3]), high[j + 6]);
            target[start + j] = median3(lows, middles, highs);
        }
    }
}

#if LUMIVEX_X86_KERNELS

LUMIVEX_SSSE3 void medianRowSsse3(const std::uint8_t* above, const std::uint8_t* row,
                                  const std::uint8_t* below, std::uint8_t* target, int width,
                                  RowStores stores) {
    medianRowPlain(above, row, below, target, width, stores);
}

// The lowest, middle and highest of three byte vectors, lane by lane.
struct SortedColumn {
    __m256i low;
    __m256i middle;
    __m256i high;
};

LUMIVEX_AVX2_INLINE SortedColumn sortColumn(__m256i a, __m256i b, __m256i c) {
    const __m256i smaller = _mm256_min_epu8(a, b);
    const __m256i larger = _mm256_max_epu8(a, b);
    return {_mm256_min_epu8(smaller, c), _mm256_max_epu8(smaller, _mm256_min_epu8(larger, c)),
            _mm256_max_epu8(larger, c)};
}

LUMIVEX_AVX2_INLINE __m256i median3Avx2(__m256i a, __m256i b, __m256i c) {
    return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

// The same rule as the plain kernel on 32 bytes at once, its three columns sorted in registers.
// Its stores go through the cache whatever the cycle asks: beside streamed stores, a kernel that
// reads three rows around each vector ran markedly slower.
LUMIVEX_AVX2 void medianRowAvx2(const std::uint8_t* above, const std::uint8_t* row,
                                const std::uint8_t* below, std::uint8_t* target, int width,
                                RowStores stores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    if (end < Image::kBytesPerPixel + 32) {
        medianRowPlain(above, row, below, target, width, stores);
        return;
    }
    const auto column = [&](std::size_t i) LUMIVEX_AVX2_LAMBDA {
        return sortColumn(avx2::load(above + i), avx2::load(row + i), avx2::load(below + i));
    };
    avx2::writeBytes(
        target, Image::kBytesPerPixel, end, RowStores::Cached,
        [&](std::size_t i) LUMIVEX_AVX2_LAMBDA {
            const SortedColumn left = column(i - 3);
            const SortedColumn centre = column(i);
            const SortedColumn right = column(i + 3);
            const __m256i lows = _mm256_max_epu8(_mm256_max_epu8(left.low, centre.low), right.low);
            const __m256i middles = median3Avx2(left.middle, centre.middle, right.middle);
            const __m256i highs =
                _mm256_min_epu8(_mm256_min_epu8(left.high, centre.high), right.high);
            return median3Avx2(lows, middles, highs);
        });
}

// The median of 3 x 3 of a merged neighbourhood from its three sorted columns.
LUMIVEX_AVX2_INLINE __m256i mergeColumns(const SortedColumn& left, const SortedColumn& centre,
                                         const SortedColumn& right) {
    const __m256i lows = _mm256_max_epu8(_mm256_max_epu8(left.low, centre.low), right.low);
    const __m256i middles = median3Avx2(left.middle, centre.middle, right.middle);
    const __m256i highs = _mm256_min_epu8(_mm256_min_epu8(left.high, centre.high), right.high);
    return median3Avx2(lows, middles, highs);
}

// Two target rows at once: the columns of rows y - 1 to y + 1 and of rows y to y + 2 share the
// sorted pair of rows y and y + 1, which saves a sixth of the column comparisons and a third of
// the loads.
LUMIVEX_AVX2 void medianRowPairAvx2(const MedianRows::Rows& rows, std::uint8_t* target,
                                    std::uint8_t* targetBelow, int width, RowStores stores) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    if (end < Image::kBytesPerPixel + 32) {
        medianRowPlain(rows.above, rows.row, rows.below, target, width, stores);
        medianRowPlain(rows.row, rows.below, rows.belowNext, targetBelow, width, stores);
        return;
    }
    struct Pair {
        SortedColumn upper;
        SortedColumn lower;
    };
    const auto columns = [&](std::size_t i) LUMIVEX_AVX2_LAMBDA {
        using avx2::load;
        const __m256i first = load(rows.above + i);
        const __m256i last = load(rows.belowNext + i);
        const __m256i b = load(rows.row + i);
        const __m256i c = load(rows.below + i);
        const __m256i smaller = _mm256_min_epu8(b, c);
        const __m256i larger = _mm256_max_epu8(b, c);
        const auto around = [&](__m256i a) LUMIVEX_AVX2_LAMBDA {
            return SortedColumn{_mm256_min_epu8(smaller, a),
                                _mm256_max_epu8(smaller, _mm256_min_epu8(larger, a)),
                                _mm256_max_epu8(larger, a)};
        };
        return Pair{around(first), around(last)};
    };
    const auto writeAt = [&](std::size_t i) LUMIVEX_AVX2_LAMBDA {
        const Pair left = columns(i - 3);
        const Pair centre = columns(i);
        const Pair right = columns(i + 3);
        avx2::store(target + i, mergeColumns(left.upper, centre.upper, right.upper));
        avx2::store(targetBelow + i, mergeColumns(left.lower, centre.lower, right.lower));
    };
    std::size_t i = Image::kBytesPerPixel;
    for (; i + 32 <= end; i += 32) {
        writeAt(i);
    }
    if (i < end) {
        writeAt(end - 32);
    }
}

#endif

}  // namespace

void medianRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width, RowStores stores) {
    LUMIVEX_DISPATCH(medianRow, above, row, below, target, width, stores);
}

void MedianRows::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width,
                            RowStores stores) const {
    medianRow(above, row, below, target, width, stores);
}

void MedianRows::pair(const Rows& rows, std::uint8_t* target, std::uint8_t* targetBelow, int width,
                      RowStores stores) const {
#if LUMIVEX_X86_KERNELS
    if (kernelInstructionSet() >= InstructionSet::Avx2) {
        medianRowPairAvx2(rows, target, targetBelow, width, stores);
        return;
    }
#endif
    medianRow(rows.above, rows.row, rows.below, target, width, stores);
    medianRow(rows.row, rows.below, rows.belowNext, targetBelow, width, stores);
}

void medianRowBySelectionSort(const std::uint8_t* above, const std::uint8_t* row,
                              const std::uint8_t* below, std::uint8_t* target, int width,
                              RowStores) {
    for (int x = 1; x < width - 1; ++x) {
        const std::size_t blue = static_cast<std::size_t>(x) * Image::kBytesPerPixel;
        fillWindow(MedianWindowR, above, row, below, blue + 2);
        SelectionSort(MedianWindowR.data(), 8);
        target[blue + 2] = static_cast<std::uint8_t>(MedianWindowR[4]);
        fillWindow(MedianWindowG, above, row, below, blue + 1);
        SelectionSort(MedianWindowG.data(), 8);
        target[blue + 1] = static_cast<std::uint8_t>(MedianWindowG[4]);
        fillWindow(MedianWindowB, above, row, below, blue);
        SelectionSort(MedianWindowB.data(), 8);
        target[blue] = static_cast<std::uint8_t>(MedianWindowB[4]);
    }
}

}  // namespace lumivex
