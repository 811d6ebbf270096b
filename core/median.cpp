#include "core/median.h"

#include <algorithm>
#include <utility>

#include "core/image.h"
#include "core/vector_clones.h"
#include "core/wide_vectors.h"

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
template <std::size_t N>
struct SortedColumn {
    wide::Bytes<N> low;
    wide::Bytes<N> middle;
    wide::Bytes<N> high;
};

// The column of a and of the pair already sorted into smaller and larger.
template <class Bytes>
LUMIVEX_KERNEL_INLINE auto sortColumn(const Bytes& smaller, const Bytes& larger, const Bytes& a) {
    using wide::max;
    using wide::min;
    return SortedColumn<sizeof(Bytes)>{min(smaller, a), max(smaller, min(larger, a)),
                                       max(larger, a)};
}

template <class Bytes>
LUMIVEX_KERNEL_INLINE Bytes median3(const Bytes& a, const Bytes& b, const Bytes& c) {
    return wide::max(wide::min(a, b), wide::min(wide::max(a, b), c));
}

// The median of 3 x 3 of a merged neighbourhood from its three sorted columns.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE wide::Bytes<N> mergeColumns(const SortedColumn<N>& left,
                                                  const SortedColumn<N>& centre,
                                                  const SortedColumn<N>& right) {
    using wide::max;
    using wide::min;
    const wide::Bytes<N> lows = max(max(left.low, centre.low), right.low);
    const wide::Bytes<N> middles = median3(left.middle, centre.middle, right.middle);
    const wide::Bytes<N> highs = min(min(left.high, centre.high), right.high);
    return median3(lows, middles, highs);
}

// The same rule as the plain kernel on N bytes at once, its three columns sorted in registers.
// Its stores go through the cache whatever the cycle asks: beside streamed stores, a kernel that
// reads three rows around each vector ran markedly slower.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE void medianRowVectors(const std::uint8_t* above, const std::uint8_t* row,
                                            const std::uint8_t* below, std::uint8_t* target,
                                            int width, RowStores stores) {
    if (width < wide::kInteriorVectorWidth<N>) {
        medianRowPlain(above, row, below, target, width, stores);
        return;
    }
    const auto column = [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const wide::Bytes<N> b = wide::load<N>(row + i);
        const wide::Bytes<N> c = wide::load<N>(below + i);
        return sortColumn(wide::min(b, c), wide::max(b, c), wide::load<N>(above + i));
    };
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    wide::forEachVector<N>(Image::kBytesPerPixel, end, [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        wide::store(target + i, mergeColumns(column(i - 3), column(i), column(i + 3)));
    });
}

// Two target rows at once: the columns of rows y - 1 to y + 1 and of rows y to y + 2 share the
// sorted pair of rows y and y + 1, which saves a sixth of the column comparisons and a third of
// the loads.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE void medianRowPairVectors(const MedianRows::Rows& rows, std::uint8_t* target,
                                                std::uint8_t* targetBelow, int width,
                                                RowStores stores) {
    if (width < wide::kInteriorVectorWidth<N>) {
        medianRowPlain(rows.above, rows.row, rows.below, target, width, stores);
        medianRowPlain(rows.row, rows.below, rows.belowNext, targetBelow, width, stores);
        return;
    }
    struct Pair {
        SortedColumn<N> upper;
        SortedColumn<N> lower;
    };
    const auto columns = [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const wide::Bytes<N> b = wide::load<N>(rows.row + i);
        const wide::Bytes<N> c = wide::load<N>(rows.below + i);
        const wide::Bytes<N> smaller = wide::min(b, c);
        const wide::Bytes<N> larger = wide::max(b, c);
        return Pair{sortColumn(smaller, larger, wide::load<N>(rows.above + i)),
                    sortColumn(smaller, larger, wide::load<N>(rows.belowNext + i))};
    };
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    wide::forEachVector<N>(Image::kBytesPerPixel, end, [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const Pair left = columns(i - 3);
        const Pair centre = columns(i);
        const Pair right = columns(i + 3);
        wide::store(target + i, mergeColumns(left.upper, centre.upper, right.upper));
        wide::store(targetBelow + i, mergeColumns(left.lower, centre.lower, right.lower));
    });
}

LUMIVEX_AVX2 void medianRowAvx2(const std::uint8_t* above, const std::uint8_t* row,
                                const std::uint8_t* below, std::uint8_t* target, int width,
                                RowStores stores) {
    medianRowVectors<32>(above, row, below, target, width, stores);
}

LUMIVEX_AVX2 void medianRowPairAvx2(const MedianRows::Rows& rows, std::uint8_t* target,
                                    std::uint8_t* targetBelow, int width, RowStores stores) {
    medianRowPairVectors<32>(rows, target, targetBelow, width, stores);
}

LUMIVEX_AVX512 void medianRowAvx512(const std::uint8_t* above, const std::uint8_t* row,
                                    const std::uint8_t* below, std::uint8_t* target, int width,
                                    RowStores stores) {
    medianRowVectors<64>(above, row, below, target, width, stores);
}

LUMIVEX_AVX512 void medianRowPairAvx512(const MedianRows::Rows& rows, std::uint8_t* target,
                                        std::uint8_t* targetBelow, int width, RowStores stores) {
    medianRowPairVectors<64>(rows, target, targetBelow, width, stores);
}

#endif

}  // namespace

void medianRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width, RowStores stores) {
    LUMIVEX_DISPATCH_AVX512(medianRow, above, row, below, target, width, stores);
}

void MedianRows::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width,
                            RowStores stores) const {
    medianRow(above, row, below, target, width, stores);
}

void MedianRows::pair(const Rows& rows, std::uint8_t* target, std::uint8_t* targetBelow, int width,
                      RowStores stores) const {
#if LUMIVEX_X86_KERNELS
    switch (kernelInstructionSet()) {
        case InstructionSet::Avx512:
            return medianRowPairAvx512(rows, target, targetBelow, width, stores);
        case InstructionSet::Avx2:
            return medianRowPairAvx2(rows, target, targetBelow, width, stores);
        case InstructionSet::Ssse3:
        case InstructionSet::Baseline:
            break;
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
