#include "python/pixel_rows.h"

#include <cstring>

#include "core/image.h"

namespace lumivex::python {

namespace {

constexpr int kChannels = Image::kBytesPerPixel;

std::size_t rowBytes(const PixelLayout& layout) {
    return static_cast<std::size_t>(layout.width) * kChannels;
}

// The lowest and highest offset of one axis's elements from the start: a negative stride walks
// back from it.
void extendSpan(std::ptrdiff_t stride, int count, std::ptrdiff_t& low, std::ptrdiff_t& high) {
    const std::ptrdiff_t reach = stride * (count - 1);
    (reach < 0 ? low : high) += reach;
}

// A packed row with the first and third byte of every pixel exchanged. The loop of fixed strides
// vectorises; the clones give it wider registers where the processor has them.
__attribute__((target_clones("avx2", "ssse3", "default"))) void swapRedBlue(const std::uint8_t* in,
                                                                            std::uint8_t* out,
                                                                            int width) {
    for (int x = 0; x < width; ++x, in += kChannels, out += kChannels) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

}  // namespace

bool PixelLayout::packedRows() const {
    return !gray && channelStride == 1 && (pixelStride == kChannels || width <= 1);
}

std::pair<const std::uint8_t*, const std::uint8_t*> PixelLayout::span() const {
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = 0;
    extendSpan(rowStride, height, low, high);
    extendSpan(pixelStride, width, low, high);
    if (!gray) {
        extendSpan(channelStride, kChannels, low, high);
    }
    return {data + low, data + high + 1};
}

bool mayShareBytes(const PixelLayout& a, const PixelLayout& b) {
    if (a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0) {
        return false;
    }
    const auto [aBegin, aEnd] = a.span();
    const auto [bBegin, bEnd] = b.span();
    return aBegin < bEnd && bBegin < aEnd;
}

SourceRows::SourceRows(const PixelLayout& layout, bool swapRedBlue)
    : layout_(layout), direct_(layout.packedRows() && !swapRedBlue), swap_(swapRedBlue) {
    if (!direct_) {
        for (std::vector<std::uint8_t>& slot : slots_) {
            slot.resize(rowBytes(layout));
        }
    }
}

const std::uint8_t* SourceRows::row(int y) {
    if (direct_) {
        return layout_.pixel(0, y);
    }
    const std::size_t index = static_cast<std::size_t>(y) % slots_.size();
    std::uint8_t* out = slots_[index].data();
    if (slotRows_[index] == y) {
        return out;
    }
    slotRows_[index] = y;
    const int width = layout_.width;
    if (layout_.gray) {
        for (int x = 0; x < width; ++x) {
            std::memset(out + 3 * static_cast<std::size_t>(x), *layout_.pixel(x, y), kChannels);
        }
        return out;
    }
    if (swap_ && layout_.packedRows()) {
        swapRedBlue(layout_.pixel(0, y), out, width);
        return out;
    }
    const std::ptrdiff_t c = layout_.channelStride;
    const std::ptrdiff_t first = swap_ ? 2 * c : 0;
    const std::ptrdiff_t third = swap_ ? 0 : 2 * c;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* in = layout_.pixel(x, y);
        std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(x);
        pixel[0] = in[first];
        pixel[1] = in[c];
        pixel[2] = in[third];
    }
    return out;
}

TargetRows::TargetRows(const PixelLayout& layout) : layout_(layout), direct_(layout.packedRows()) {
    if (!direct_) {
        for (std::vector<std::uint8_t>& row : scratch_) {
            row.resize(rowBytes(layout));
        }
    }
}

std::uint8_t* TargetRows::row(int y) {
    return direct_ ? layout_.data + y * layout_.rowStride : scratch_[y % 2].data();
}

void TargetRows::store(int y) {
    if (direct_) {
        return;
    }
    const std::uint8_t* in = scratch_[y % 2].data();
    for (int x = 0; x < layout_.width; ++x, in += kChannels) {
        std::uint8_t* out = layout_.data + y * layout_.rowStride + x * layout_.pixelStride;
        if (layout_.gray) {
            *out = in[0];
        } else {
            out[0] = in[0];
            out[layout_.channelStride] = in[1];
            out[2 * layout_.channelStride] = in[2];
        }
    }
}

}  // namespace lumivex::python
