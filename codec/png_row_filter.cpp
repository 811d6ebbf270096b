/*
 * Turns a raw row into a PNG filter type byte and the filtered bytes. For an adaptive choice,
 * filterRow produces each candidate in scratch, signedMagnitude rates it, and the lowest sum is
 * copied out. Differences wrap modulo 256, so a decoder restores the row by adding the same
 * predictions back. Predictions come from unfiltered bytes, so out and scratch must not overlap
 * the row or the one above.
 */
#include "codec/png_row_filter.h"

#include <cstdlib>
#include <cstring>

namespace lumivex {

namespace {

// The values are the type bytes PNG stores, and they also place the candidates in scratch, so
// their order matters.
enum FilterType : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// The predictor of Paeth's filter: whichever of left, above and upper left is nearest to
// left + above - upper left, in that order of preference.
inline unsigned paeth(unsigned left, unsigned above, unsigned upperLeft) {
    // Signed, as the estimate can leave the byte range: left 10, above 20 and upper left 50 give
    // -20, at distances 30, 40 and 70, so left wins.
    const int p = static_cast<int>(left + above) - static_cast<int>(upperLeft);
    const int toLeft = std::abs(p - static_cast<int>(left));
    const int toAbove = std::abs(p - static_cast<int>(above));
    const int toUpperLeft = std::abs(p - static_cast<int>(upperLeft));
    // Ties must fall as the PNG standard sets them, or a decoder would add back a different
    // predictor.
    if (toLeft <= toAbove && toLeft <= toUpperLeft) {
        return left;
    }
    return toAbove <= toUpperLeft ? above : upperLeft;
}

// Each filter over the whole row; the first pixel has no left neighbour, which counts as 0.
void filterRow(FilterType type, const std::uint8_t* row, const std::uint8_t* above,
               std::size_t length, std::size_t bpp, std::uint8_t* out) {
    switch (type) {
        case kNone:
            std::memcpy(out, row, length);
            return;
        case kSub:
            for (std::size_t i = 0; i < bpp && i < length; ++i) {
                out[i] = row[i];
            }
            for (std::size_t i = bpp; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
            }
            return;
        case kUp:
            for (std::size_t i = 0; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            }
            return;
        case kAverage:
            for (std::size_t i = 0; i < bpp && i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
            }
            for (std::size_t i = bpp; i < length; ++i) {
                // The sum is taken in unsigned and keeps its carry: 200 and 100 average to 150,
                // where a sum cut to a byte would give 22.
                out[i] = static_cast<std::uint8_t>(
                    row[i] - ((static_cast<unsigned>(row[i - bpp]) + above[i]) >> 1));
            }
            return;
        case kPaeth:
            // With left and upper left both 0, Paeth's predictor is always the byte above, so the
            // call is spared.
            for (std::size_t i = 0; i < bpp && i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            }
            for (std::size_t i = bpp; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] -
                                                   paeth(row[i - bpp], above[i], above[i - bpp]));
            }
            return;
    }
}

// The sum of the bytes' magnitudes as signed values.
std::size_t signedMagnitude(const std::uint8_t* bytes, std::size_t length) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // A byte of 250 is a difference of -6 and counts 6; -128 counts 128, which an int can
        // hold.
        const int value = static_cast<std::int8_t>(bytes[i]);
        sum += static_cast<std::size_t>(value < 0 ? -value : value);
    }
    return sum;
}

}  // namespace

void filterPngRow(std::span<const std::uint8_t> row, const std::uint8_t* above,
                  std::size_t pixelBytes, PngFilterChoice choice, std::uint8_t* out,
                  std::uint8_t* scratch) {
    const std::size_t length = row.size();
    if (choice == PngFilterChoice::None) {
        out[0] = kNone;
        std::memcpy(out + 1, row.data(), length);
        return;
    }
    FilterType best = kNone;
    // None is the starting point and needs no scratch, as the row is its own output.
    std::size_t bestSum = signedMagnitude(row.data(), length);
    const std::uint8_t* bestBytes = row.data();
    for (const FilterType type : {kSub, kUp, kAverage, kPaeth}) {
        // Sub starts at 0 and Paeth at 3 * length. Separate slots keep bestBytes intact while
        // later filters run.
        std::uint8_t* candidate = scratch + (type - 1) * length;
        filterRow(type, row.data(), above, length, pixelBytes, candidate);
        const std::size_t sum = signedMagnitude(candidate, length);
        // A tie keeps the earlier type, so an all-zero row stays with None.
        if (sum < bestSum) {
            best = type;
            bestSum = sum;
            bestBytes = candidate;
        }
    }
    out[0] = best;
    std::memcpy(out + 1, bestBytes, length);
}

}  // namespace lumivex
