/*
 * Computes a command's whole result one pixel at a time. Every path starts from a copy of the
 * source, and the median and the other neighbourhood commands rewrite interior pixels only, so the
 * border keeps its source bytes. Point commands rewrite every pixel. Neighbourhoods are read from
 * the untouched source, never from the partly written result.
 */
#pragma once

// The commands written the plainest way, pixel by pixel from their definitions: the oracle the
// vectorised kernels are checked against.

#include <algorithm>
#include <cstdint>

#include "core/command.h"
#include "core/cycle.h"
#include "core/gray_value.h"
#include "core/image.h"
#include "core/median.h"

namespace lumivex::testing {

inline void referencePoint(Command command, const std::uint8_t* in, std::uint8_t* out,
                           int threshold) {
    // The bytes are passed back to front, the third one first.
    const int gray = grayValueReference(in[2], in[1], in[0]);
    for (int k = 0; k < 3; ++k) {
        switch (command) {
            case Command::Gray:
                out[k] = static_cast<std::uint8_t>(gray);
                break;
            case Command::Threshold:
                out[k] = gray > threshold ? 255 : 0;
                break;
            default:
                // Every command other than the two above lands here and is inverted.
                out[k] = static_cast<std::uint8_t>(255 - in[k]);
                break;
        }
    }
}

// s(dy, dx): channel k of the source pixel at that offset from (x, y).
inline void referenceNeighbourhood(Command command, const Image& source, int x, int y,
                                   std::uint8_t* out) {
    // There is no bounds check, so x and y must lie at least one pixel inside the image.
    auto s = [&](int dy, int dx, int k) { return int{source.row(y + dy)[3 * (x + dx) + k]}; };
    auto is = [&](int dy, int dx, int level) {
        return s(dy, dx, 0) == level && s(dy, dx, 1) == level && s(dy, dx, 2) == level;
    };
    // Diagonal neighbours do not count, and a pixel matches only when all three channels have the
    // level.
    auto anyEdgeNeighbour = [&](int level) {
        return is(0, -1, level) || is(0, 1, level) || is(-1, 0, level) || is(1, 0, level);
    };
    for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<std::uint8_t>(s(0, 0, k));
    }
    if (command == Command::Dilate && is(0, 0, 255) && anyEdgeNeighbour(0)) {
        std::fill(out, out + 3, 0);
    }
    if (command == Command::Erode && is(0, 0, 0) && anyEdgeNeighbour(255)) {
        std::fill(out, out + 3, 255);
    }
    for (int k = 0; k < 3 && (command == Command::Sobel || command == Command::Prewitt); ++k) {
        const int w = command == Command::Sobel ? 2 : 1;
        // Lower row minus upper row, the middle column weighted by w.
        const int vertical = s(1, -1, k) + w * s(1, 0, k) + s(1, 1, k) - s(-1, -1, k) -
                             w * s(-1, 0, k) - s(-1, 1, k);
        int horizontal = s(-1, 1, k) + w * s(0, 1, k) + s(1, 1, k) - s(-1, -1, k) -
                         w * s(0, -1, k) - s(1, -1, k);
        // The sign matters because negative values are clamped to 0 below. With columns 0, 0, 10
        // from left to right, Sobel gives 40, while Prewitt's 30 becomes -30 and ends as 0.
        if (command == Command::Prewitt) {
            horizontal = -horizontal;
        }
        out[k] = static_cast<std::uint8_t>(
            std::max(std::clamp(vertical, 0, 255), std::clamp(horizontal, 0, 255)));
    }
}

// The command's result by the plain rules: the median through SelectionSort and its windows.
inline Image referenceApply(Command command, const Image& source, int threshold) {
    Image result = source;
    if (command == Command::Median) {
        // Row by row on this thread: the windows are one set for the whole program.
        for (int y = 1; y < source.height() - 1 && source.width() >= 3; ++y) {
            medianRowBySelectionSort(source.row(y - 1), source.row(y), source.row(y + 1),
                                     result.mutableRow(y), source.width());
        }
        return result;
    }
    // Point commands have no border, so the loops cover images of any size, 1 by 1 included.
    if (!isNeighbourhood(command)) {
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                referencePoint(command, source.row(y) + 3 * x, result.mutableRow(y) + 3 * x,
                               threshold);
            }
        }
        return result;
    }
    // With a width or height below 3 the loops do not run and the copy is returned as it is.
    for (int y = 1; y < source.height() - 1; ++y) {
        for (int x = 1; x < source.width() - 1; ++x) {
            referenceNeighbourhood(command, source, x, y, result.mutableRow(y) + 3 * x);
        }
    }
    return result;
}

}  // namespace lumivex::testing
