#pragma once

#include <array>
#include <cstdint>

#include "core/store_instructions.h"

namespace lumivex {

// Scratch windows of medianRowBySelectionSort, one a channel (medianRow, the filter the commands
// run, needs none): index k holds the sample at row offset k / 3 - 1 and column offset
// k % 3 - 1 from the centre.
using MedianWindow = std::array<std::int32_t, 9>;
extern MedianWindow MedianWindowR;
extern MedianWindow MedianWindowG;
extern MedianWindow MedianWindowB;

// Sorts a[0..highest] into ascending order: for each position i, every later element that is
// strictly smaller is exchanged into it, scanning from the end (36 comparisons for nine).
void SelectionSort(std::int32_t* a, int highest);

// The pass of SelectionSort for position i; returns the number of exchanges it made.
int selectionSortPass(std::int32_t* a, int i, int highest);

// Median row kernel: each byte of pixels 1 to W - 2 becomes the median of the same channel's
// nine bytes around it (a byte at offset +-3 is the same channel of the neighbour pixel).
void medianRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width,
               StoreInstructions stores = StoreInstructions::Cached);

// The median row kernel as a rule for the neighbourhood cycle, which also filters two rows at
// once: target from above, row, below and targetBelow from row, below, belowNext.
struct MedianRows {
    struct Rows {
        const std::uint8_t* above;
        const std::uint8_t* row;
        const std::uint8_t* below;
        const std::uint8_t* belowNext;
    };

    void operator()(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                    std::uint8_t* target, int width, StoreInstructions stores) const;
    void pair(const Rows& rows, std::uint8_t* target, std::uint8_t* targetBelow, int width,
              StoreInstructions stores) const;
};

// The same median computed as the filter's definition gives it: fill the three windows in
// index order, sort each with SelectionSort and take element 4.
// Writes through the caches whatever `stores` asks.
void medianRowBySelectionSort(const std::uint8_t* above, const std::uint8_t* row,
                              const std::uint8_t* below, std::uint8_t* target, int width,
                              StoreInstructions stores = StoreInstructions::Cached);

}  // namespace lumivex
