#pragma once

#include <cstdint>
#include <cstring>

#include "core/byte_size.h"
#include "core/image.h"
#include "core/store_instructions.h"

namespace lumivex {

// The two variants of the operation cycle, each fused into one pass that reads the source and
// writes a new image: the same result as copying the source and then rewriting the copy.
// `spare` lends its pixel store to the result when nothing else uses it (see Image::recycled).
// A row rule gets the StoreInstructions of the result's size as its last argument.

// A rule with scratch of its own: rule.prepare(width) sizes it for rows of `width` pixels.
template <class RowRule>
concept PreparedRule = requires(RowRule& rule, int width) {
    rule.prepare(width);
};

// The image a cycle writes its result into. It is taken after all else that can fail, so that a
// failed command leaves `spare` as it was, and never from the source's own store, which the
// cycle still reads (the source passed as its own spare).
template <class RowRule>
Image cycleTarget(const Image& source, Image& spare, RowRule& rule) {
    if constexpr (PreparedRule<RowRule>) {
        rule.prepare(source.width());
    }
    if (spare.sharesPixelsWith(source)) {
        return Image::uninitialized(source.width(), source.height());
    }
    return Image::recycled(spare, source.width(), source.height());
}

// Point variant: rule(sourceRow, targetRow, width, stores) rewrites every pixel of every row.
template <class RowRule>
Image pointCycle(const Image& source, Image& spare, RowRule rule) {
    if (source.empty()) {
        return source;
    }
    Image target = cycleTarget(source, spare, rule);
    const StoreInstructions stores = storeInstructionsFor(source.rowBytes() * source.height());
    for (int y = 0; y < source.height(); ++y) {
        rule(source.row(y), target.mutableRow(y), source.width(), stores);
    }
    if (stores == StoreInstructions::Streamed) {
        finishStreamedRows();
    }
    return target;
}

// Copies the border pixels of one interior row, which the neighbourhood variant never writes.
inline void copyRowBorder(const std::uint8_t* source, std::uint8_t* target, int width) {
    const std::size_t last = pixelBytes(width - 1);
    std::memcpy(target, source, Image::kBytesPerPixel);
    std::memcpy(target + last, source + last, Image::kBytesPerPixel);
}

// A neighbourhood rule that can also write two target rows at once, the second from the rows
// one further down: rule.pair({above, row, below, belowNext}, target, targetBelow, width, stores).
template <class RowRule>
concept RowPairRule = requires(const RowRule& rule, const std::uint8_t* in, std::uint8_t* out,
                               int width, StoreInstructions stores) {
    rule.pair({in, in, in, in}, out, out, width, stores);
};

// Neighbourhood variant: rows 0 and H - 1 and columns 0 and W - 1 keep the source values;
// rule(above, row, below, targetRow, width, stores) writes pixels 1 to W - 2 of the target row
// from the source rows around it. Images under 3 pixels wide or high come out as exact copies.
template <class RowRule>
Image neighbourhoodCycle(const Image& source, Image& spare, RowRule rule) {
    const int width = source.width();
    const int height = source.height();
    if (width < 3 || height < 3) {
        return source;
    }
    Image target = cycleTarget(source, spare, rule);
    const StoreInstructions stores = storeInstructionsFor(source.rowBytes() * height);
    std::memcpy(target.mutableRow(0), source.row(0), source.rowBytes());
    int y = 1;
    if constexpr (RowPairRule<RowRule>) {
        for (; y + 1 < height - 1; y += 2) {
            std::uint8_t* out = target.mutableRow(y);
            std::uint8_t* outBelow = target.mutableRow(y + 1);
            copyRowBorder(source.row(y), out, width);
            copyRowBorder(source.row(y + 1), outBelow, width);
            rule.pair({source.row(y - 1), source.row(y), source.row(y + 1), source.row(y + 2)}, out,
                      outBelow, width, stores);
        }
    }
    for (; y < height - 1; ++y) {
        std::uint8_t* out = target.mutableRow(y);
        copyRowBorder(source.row(y), out, width);
        rule(source.row(y - 1), source.row(y), source.row(y + 1), out, width, stores);
    }
    std::memcpy(target.mutableRow(height - 1), source.row(height - 1), source.rowBytes());
    if (stores == StoreInstructions::Streamed) {
        finishStreamedRows();
    }
    return target;
}

}  // namespace lumivex
