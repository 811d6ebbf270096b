#pragma once

// The median row kernels on vectors of N bytes: median.cpp builds them for AVX2 (32) and for
// AVX-512 (64), and the tests build the 64-byte ones for AVX2 as well, where AVX-512 is missing.

#include <cstddef>
#include <cstdint>

#include "core/byte_size.h"
#include "core/image.h"
#include "core/median.h"
#include "core/wide_vectors.h"

#if LUMIVEX_X86_KERNELS

namespace lumivex::wide {

// The lowest, middle and highest of three byte vectors, lane by lane.
template <std::size_t N>
struct SortedColumn {
    Bytes<N> low;
    Bytes<N> middle;
    Bytes<N> high;
};

// The column of a and of the pair already sorted into smaller and larger.
template <class Vector>
LUMIVEX_KERNEL_INLINE auto sortColumn(const Vector& smaller, const Vector& larger,
                                      const Vector& a) {
    return SortedColumn<sizeof(Vector)>{min(smaller, a), max(smaller, min(larger, a)),
                                        max(larger, a)};
}

template <class Vector>
LUMIVEX_KERNEL_INLINE Vector median3(const Vector& a, const Vector& b, const Vector& c) {
    return max(min(a, b), min(max(a, b), c));
}

// The median of 3 x 3 of a merged neighbourhood from its three sorted columns.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE Bytes<N> mergeColumns(const SortedColumn<N>& left,
                                            const SortedColumn<N>& centre,
                                            const SortedColumn<N>& right) {
    const Bytes<N> lows = max(max(left.low, centre.low), right.low);
    const Bytes<N> middles = median3(left.middle, centre.middle, right.middle);
    const Bytes<N> highs = min(min(left.high, centre.high), right.high);
    return median3(lows, middles, highs);
}

// The median row kernel on N bytes at once, its three columns sorted in registers, for a row of
// at least kInteriorVectorWidth<N> pixels. Its stores go through the cache: beside streamed
// stores, a kernel that reads three rows around each vector ran markedly slower.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE void medianRow(const std::uint8_t* above, const std::uint8_t* row,
                                     const std::uint8_t* below, std::uint8_t* target, int width) {
    const auto column = [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const Bytes<N> b = load<N>(row + i);
        const Bytes<N> c = load<N>(below + i);
        return sortColumn(min(b, c), max(b, c), load<N>(above + i));
    };
    const std::size_t end = pixelBytes(width - 1);
    forEachVector<N>(Image::kBytesPerPixel, end, [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        store(target + i, mergeColumns(column(i - 3), column(i), column(i + 3)));
    });
}

// Two target rows at once: the columns of rows y - 1 to y + 1 and of rows y to y + 2 share the
// sorted pair of rows y and y + 1, which saves a sixth of the column comparisons and a third of
// the loads.
template <std::size_t N>
LUMIVEX_KERNEL_INLINE void medianRowPair(const MedianRows::Rows& rows, std::uint8_t* target,
                                         std::uint8_t* targetBelow, int width) {
    struct Pair {
        SortedColumn<N> upper;
        SortedColumn<N> lower;
    };
    const auto columns = [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const Bytes<N> b = load<N>(rows.row + i);
        const Bytes<N> c = load<N>(rows.below + i);
        const Bytes<N> smaller = min(b, c);
        const Bytes<N> larger = max(b, c);
        return Pair{sortColumn(smaller, larger, load<N>(rows.above + i)),
                    sortColumn(smaller, larger, load<N>(rows.belowNext + i))};
    };
    const std::size_t end = pixelBytes(width - 1);
    forEachVector<N>(Image::kBytesPerPixel, end, [&](std::size_t i) LUMIVEX_KERNEL_LAMBDA {
        const Pair left = columns(i - 3);
        const Pair centre = columns(i);
        const Pair right = columns(i + 3);
        store(target + i, mergeColumns(left.upper, centre.upper, right.upper));
        store(targetBelow + i, mergeColumns(left.lower, centre.lower, right.lower));
    });
}

}  // namespace lumivex::wide

#endif
