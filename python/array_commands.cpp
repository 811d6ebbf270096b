#include "python/array_commands.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/command_table.h"
#include "core/cycle.h"
#include "core/gray_histogram.h"
#include "core/store_instructions.h"

namespace lumivex::python {

namespace {

// Streamed stores only where they go to the array itself, for large results, and where every
// row starts on a 32-byte boundary as in the core's images: NumPy's buffers are aligned to 16,
// and rows that start off the boundary are several times slower streamed than cached. Scratch
// rows stay in the caches.
StoreInstructions storesFor(const TargetRows& target) {
    const PixelLayout& layout = target.layout();
    constexpr std::uintptr_t kStreamAlignment = 32;
    const bool aligned = reinterpret_cast<std::uintptr_t>(layout.data) % kStreamAlignment == 0 &&
                         static_cast<std::uintptr_t>(layout.rowStride) % kStreamAlignment == 0;
    if (!target.direct() || !aligned) {
        return StoreInstructions::Cached;
    }
    return storeInstructionsFor(static_cast<std::size_t>(layout.width) * Image::kBytesPerPixel *
                                static_cast<std::size_t>(layout.height));
}

void finish(StoreInstructions stores) {
    if (stores == StoreInstructions::Streamed) {
        finishStreamedRows();
    }
}

void copyRow(SourceRows& source, TargetRows& target, int y, int width) {
    std::memcpy(target.row(y), source.row(y),
                static_cast<std::size_t>(width) * Image::kBytesPerPixel);
    target.store(y);
}

// The point variant of core/cycle.h over array rows.
template <class RowRule>
void pointRows(const PixelLayout& layout, SourceRows& source, TargetRows& target, RowRule rule) {
    const StoreInstructions stores = storesFor(target);
    for (int y = 0; y < layout.height; ++y) {
        rule(source.row(y), target.row(y), layout.width, stores);
        target.store(y);
    }
    finish(stores);
}

// The neighbourhood variant of core/cycle.h over array rows: the same rows, borders and pairs.
template <class RowRule>
void neighbourhoodRows(const PixelLayout& layout, SourceRows& source, TargetRows& target,
                       RowRule rule) {
    const int width = layout.width;
    const int height = layout.height;
    if (width < 3 || height < 3) {
        for (int y = 0; y < height; ++y) {
            copyRow(source, target, y, width);
        }
        return;
    }
    if constexpr (PreparedRule<RowRule>) {
        rule.prepare(width);
    }
    const StoreInstructions stores = storesFor(target);
    copyRow(source, target, 0, width);
    int y = 1;
    if constexpr (RowPairRule<RowRule>) {
        for (; y + 1 < height - 1; y += 2) {
            std::uint8_t* out = target.row(y);
            std::uint8_t* outBelow = target.row(y + 1);
            const std::uint8_t* above = source.row(y - 1);
            const std::uint8_t* row = source.row(y);
            const std::uint8_t* below = source.row(y + 1);
            const std::uint8_t* belowNext = source.row(y + 2);
            copyRowBorder(row, out, width);
            copyRowBorder(below, outBelow, width);
            rule.pair({above, row, below, belowNext}, out, outBelow, width, stores);
            target.store(y);
            target.store(y + 1);
        }
    }
    for (; y < height - 1; ++y) {
        std::uint8_t* out = target.row(y);
        const std::uint8_t* above = source.row(y - 1);
        const std::uint8_t* row = source.row(y);
        const std::uint8_t* below = source.row(y + 1);
        copyRowBorder(row, out, width);
        rule(above, row, below, out, width, stores);
        target.store(y);
    }
    finish(stores);
    copyRow(source, target, height - 1, width);
}

}  // namespace

void runCommand(Command command, int threshold, const PixelLayout& source, ChannelOrder order,
                const PixelLayout& target) {
    SourceRows in(source, readsChannelOrder(command) && order == ChannelOrder::Rgb);
    TargetRows out(target);
    withRowRule(command, threshold, [&](auto kind, auto rule) {
        if constexpr (kind == CommandKind::Point) {
            pointRows(source, in, out, std::move(rule));
        } else {
            neighbourhoodRows(source, in, out, std::move(rule));
        }
    });
}

std::optional<int> otsuOf(const PixelLayout& source, ChannelOrder order) {
    GrayHistogram histogram{};
    if (source.gray) {
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                ++histogram[*source.pixel(x, y)];
            }
        }
    } else {
        // grayHistogram reads the core's image, so the array is copied into one, blue first.
        Image image = Image::uninitialized(source.width, source.height);
        SourceRows in(source, order == ChannelOrder::Rgb);
        for (int y = 0; y < source.height; ++y) {
            std::memcpy(image.mutableRow(y), in.row(y), image.rowBytes());
        }
        histogram = grayHistogram(image);
    }
    return otsuThreshold(histogram);
}

}  // namespace lumivex::python
