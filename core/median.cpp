/*
 * Replaces each interior byte of a row with the median of its channel's 3 x 3 neighbourhood, in
 * two independent ways. The row kernels sort each column of three once and combine neighbouring
 * columns, either in plain loops or through the vector templates, for one target row or two. The
 * slower route gathers nine samples into a window for each channel and sorts it. Both leave the
 * first and last pixel of the target untouched, so the caller must supply those.
 */
#include "core/median.h"

#include <algorithm>
#include <utility>

#include "core/byte_size.h"
#include "core/image.h"
#include "core/median_vectors.h"
#include "core/vector_clones.h"

namespace lumivex {

// Every call of medianRowBySelectionSort overwrites these shared windows, so its calls must not
// overlap between threads.
MedianWindow MedianWindowR{};
MedianWindow MedianWindowG{};
MedianWindow MedianWindowB{};

// a[i] holds the smallest value met so far. With {3, 1, 2} and i = 0, the scan swaps in 2, giving
// {2, 1, 3}, then 1, giving {1, 2, 3}, and returns 2.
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

// highest is the last index, not the count; that position needs no pass because the earlier ones
// leave the largest value there.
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

// For 9, 2, 5 this gives max(2, min(9, 5)) = 5.
LUMIVEX_KERNEL_INLINE std::uint8_t median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return max2(min2(a, b), min2(max2(a, b), c));
}

// Output bytes handled per pass, so that the sorted columns stay in the first-level cache.
constexpr std::size_t kChunkBytes = 2048;

// i is the byte offset of one channel of the centre pixel and must be at least 3. Index k = 5, for
// example, reads the middle row at i + 3.
void fillWindow(MedianWindow& window, const std::uint8_t* above, const std::uint8_t* row,
                const std::uint8_t* below, std::size_t i) {
    const std::uint8_t* rows[3] = {above, row, below};
    for (int k = 0; k < 9; ++k) {
        window[k] = rows[k / 3][i + pixelBytes(k % 3) - 3];
    }
}

struct MedianRowKernel LUMIVEX_X86_BASE(wide::InteriorRowVectors<MedianRowKernel>) {
    // The median of a 3 x 3 window is the median of three: the largest column minimum, the
    // median of the column medians and the smallest column maximum. Each column is sorted once
    // and serves the three windows that contain it.
    LUMIVEX_KERNEL_INLINE static void plain(const std::uint8_t* above, const std::uint8_t* row,
                                            const std::uint8_t* below, std::uint8_t* target,
                                            int width, StoreInstructions) {
        const std::size_t end = pixelBytes(width - 1);
        // Output byte j needs the columns at j, j + 3 and j + 6, hence six entries beyond the
        // chunk.
        std::uint8_t low[kChunkBytes + 6];
        std::uint8_t middle[kChunkBytes + 6];
        std::uint8_t high[kChunkBytes + 6];
        // A width of 1000 gives end = 2997 and chunks of 2048 and 946 bytes. The second chunk
        // reads source bytes from 2048 on, which the first has already passed, so target must not
        // be one of the source rows.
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
                // Columns (1, 5, 9), (2, 3, 4) and (6, 7, 8) give lows = 6, middles = 5 and highs
                // = 4, whose median 5 is also the median of all nine.
                const std::uint8_t lows = max2(max2(low[j], low[j + 3]), low[j + 6]);
                const std::uint8_t middles = median3(middle[j], middle[j + 3], middle[j + 6]);
                const std::uint8_t highs = min2(min2(high[j], high[j + 3]), high[j + 6]);
                target[start + j] = median3(lows, middles, highs);
            }
        }
    }

#if LUMIVEX_X86_KERNELS
    template <std::size_t N>
    static constexpr auto wideRow = wide::medianRow<N>;
#endif
};

// Two rows at once where vectors run; the plain variant filters them one after the other.
struct MedianRowPairKernel {
    LUMIVEX_KERNEL_INLINE static void plain(const MedianRows::Rows& rows, std::uint8_t* target,
                                            std::uint8_t* targetBelow, int width,
                                            StoreInstructions stores) {
        MedianRowKernel::plain(rows.above, rows.row, rows.below, target, width, stores);
        MedianRowKernel::plain(rows.row, rows.below, rows.belowNext, targetBelow, width, stores);
    }

#if LUMIVEX_X86_KERNELS
    template <std::size_t N>
    LUMIVEX_KERNEL_INLINE static void vectors(const MedianRows::Rows& rows, std::uint8_t* target,
                                              std::uint8_t* targetBelow, int width,
                                              StoreInstructions stores) {
        // The vector pair needs at least this many pixels in a row, so narrower rows take the
        // plain loops.
        if (width < wide::kInteriorVectorWidth<N>) {
            plain(rows, target, targetBelow, width, stores);
            return;
        }
        wide::medianRowPair<N>(rows, target, targetBelow, width);
    }
#endif
};

}  // namespace

void medianRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width, StoreInstructions stores) {
    runKernel<MedianRowKernel>(above, row, below, target, width, stores);
}

void MedianRows::operator()(const std::uint8_t* above, const std::uint8_t* row,
                            const std::uint8_t* below, std::uint8_t* target, int width,
                            StoreInstructions stores) const {
    medianRow(above, row, below, target, width, stores);
}

void MedianRows::pair(const Rows& rows, std::uint8_t* target, std::uint8_t* targetBelow, int width,
                      StoreInstructions stores) const {
    runKernel<MedianRowPairKernel>(rows, target, targetBelow, width, stores);
}

void medianRowBySelectionSort(const std::uint8_t* above, const std::uint8_t* row,
                              const std::uint8_t* below, std::uint8_t* target, int width,
                              StoreInstructions) {
    for (int x = 1; x < width - 1; ++x) {
        const std::size_t blue = pixelBytes(x);
        // Pixels are stored blue, green, red, so red sits at blue + 2. After sorting indices 0 to
        // 8, element 4 has four samples on either side.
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
