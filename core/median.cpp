#include "core/median.h"

#include <algorithm>
#include <utility>

#include "core/image.h"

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

inline void sortPair(std::uint8_t& a, std::uint8_t& b) {
    const std::uint8_t low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

// Median of nine through a 19-exchange network of minima and maxima.
inline std::uint8_t medianOfNine(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                                 std::uint8_t p4, std::uint8_t p5, std::uint8_t p6, std::uint8_t p7,
                                 std::uint8_t p8) {
    sortPair(p1, p2);
    sortPair(p4, p5);
    sortPair(p7, p8);
    sortPair(p0, p1);
    sortPair(p3, p4);
    sortPair(p6, p7);
    sortPair(p1, p2);
    sortPair(p4, p5);
    sortPair(p7, p8);
    sortPair(p0, p3);
    sortPair(p5, p8);
    sortPair(p4, p7);
    sortPair(p3, p6);
    sortPair(p1, p4);
    sortPair(p2, p5);
    sortPair(p4, p7);
    sortPair(p4, p2);
    sortPair(p6, p4);
    sortPair(p4, p2);
    return p4;
}

void fillWindow(MedianWindow& window, const std::uint8_t* above, const std::uint8_t* row,
                const std::uint8_t* below, std::size_t i) {
    const std::uint8_t* rows[3] = {above, row, below};
    for (int k = 0; k < 9; ++k) {
        window[k] = rows[k / 3][i + static_cast<std::size_t>(k % 3) * 3 - 3];
    }
}

}  // namespace

void medianRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        target[i] = medianOfNine(above[i - 3], above[i], above[i + 3], row[i - 3], row[i],
                                 row[i + 3], below[i - 3], below[i], below[i + 3]);
    }
}

void medianRowBySelectionSort(const std::uint8_t* above, const std::uint8_t* row,
                              const std::uint8_t* below, std::uint8_t* target, int width) {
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
