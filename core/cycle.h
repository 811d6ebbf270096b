#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/byte_size.h"
#include "core/image.h"
#include "core/store_instructions.h"

namespace lumivex {

// The two variants of the operation cycle, each fused into one pass that reads the source and
// writes a new image: the same result as copying the source and then rewriting the copy.
// `spare` lends its pixel store to the result when nothing else uses it (see Image::recycled).
// A row rule gets the StoreInstructions of the result's size as its last argument. The rows go
// out in bands on the command threads (core/bands.h), each band with a copy of the rule; a rule
// is copyable, takes what can fail in prepare(), and touches no state outside itself, so that
// bands side by side give the bytes of one sweep.

// A rule with scratch of its own: rule.prepare(width) sizes it for rows of `width` pixels.
template <class RowRule>
concept PreparedRule = requires(RowRule& rule, int width) {
    rule.prepare(width);
};

// One rule a band, each with scratch of its own: the cycle's own for the first band, copies for
// the others.
template <class RowRule>
class BandRules {
  public:
    BandRules(RowRule& rule, int bands, int width)
        : first_(rule), others_(static_cast<std::size_t>(bands - 1), rule) {
        if constexpr (PreparedRule<RowRule>) {
            first_.prepare(width);
            for (RowRule& other : others_) {
                other.prepare(width);
            }
        }
    }

    RowRule& operator[](int band) {
        return band == 0 ? first_ : others_[static_cast<std::size_t>(band - 1)];
    }

  private:
    RowRule& first_;
    std::vector<RowRule> others_;
};

// The image a cycle writes its result into. It is taken after all else that can fail (the
// bands' rules and threads), so that a failed command leaves `spare` as it was, and never from
// the source's own store, which the cycle still reads (the source passed as its own spare).
inline Image cycleTarget(const Image& source, Image& spare) {
    if (spare.sharesPixelsWith(source)) {
        return Image::uninitialized(source.width(), source.height());
    }
    return Image::recycled(spare, source.width(), source.height());
}

// Rows of an image by index, for bands that write rows of one target side by side: the write
// access is taken once, before the bands start.
class RowsOf {
  public:
    explicit RowsOf(const Image& image) : first_(image.row(0)), stride_(image.stride()) {}
    const std::uint8_t* operator[](int y) const { return first_ + y * stride_; }

  private:
    const std::uint8_t* first_;
    std::ptrdiff_t stride_;
};

class MutableRowsOf {
  public:
    explicit MutableRowsOf(Image& image) : first_(image.mutableRow(0)), stride_(image.stride()) {}
    std::uint8_t* operator[](int y) const { return first_ + y * stride_; }

  private:
    std::uint8_t* first_;
    std::ptrdiff_t stride_;
};

// Point variant: rule(sourceRow, targetRow, width, stores) rewrites every pixel of every row.
// The rows go out in bands over the command threads; each band gives the same bytes as one
// sweep would, since every row is computed from the source alone.
template <class RowRule>
Image pointCycle(const Image& source, Image& spare, RowRule rule) {
    if (source.empty()) {
        return source;
    }
    const int width = source.width();
    const std::size_t bytes = source.rowBytes() * static_cast<std::size_t>(source.height());
    const Bands bands = bandsFor(0, source.height(), bytes);
    BandRules<RowRule> rules(rule, bands.count, width);
    Image target = cycleTarget(source, spare);
    const StoreInstructions stores = storeInstructionsFor(bytes);
    const RowsOf in(source);
    const MutableRowsOf out(target);
    runBands(bands, [&](int band, int begin, int end) {
        RowRule& bandRule = rules[band];
        for (int y = begin; y < end; ++y) {
            bandRule(in[y], out[y], width, stores);
        }
        if (stores == StoreInstructions::Streamed) {
            finishStreamedRows();
        }
    });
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
// The interior rows go out in bands over the command threads: every row reads the source
// alone, so a band's edge changes no byte.
template <class RowRule>
Image neighbourhoodCycle(const Image& source, Image& spare, RowRule rule) {
    const int width = source.width();
    const int height = source.height();
    if (width < 3 || height < 3) {
        return source;
    }
    const std::size_t bytes = source.rowBytes() * static_cast<std::size_t>(height);
    const Bands bands = bandsFor(1, height - 2, bytes);
    BandRules<RowRule> rules(rule, bands.count, width);
    Image target = cycleTarget(source, spare);
    const StoreInstructions stores = storeInstructionsFor(bytes);
    const RowsOf in(source);
    const MutableRowsOf out(target);
    std::memcpy(out[0], in[0], source.rowBytes());
    std::memcpy(out[height - 1], in[height - 1], source.rowBytes());
    runBands(bands, [&](int band, int begin, int end) {
        RowRule& bandRule = rules[band];
        int y = begin;
        if constexpr (RowPairRule<RowRule>) {
            for (; y + 1 < end; y += 2) {
                copyRowBorder(in[y], out[y], width);
                copyRowBorder(in[y + 1], out[y + 1], width);
                bandRule.pair({in[y - 1], in[y], in[y + 1], in[y + 2]}, out[y], out[y + 1], width,
                              stores);
            }
        }
        for (; y < end; ++y) {
            copyRowBorder(in[y], out[y], width);
            bandRule(in[y - 1], in[y], in[y + 1], out[y], width, stores);
        }
        if (stores == StoreInstructions::Streamed) {
            finishStreamedRows();
        }
    });
    return target;
}

}  // namespace lumivex
