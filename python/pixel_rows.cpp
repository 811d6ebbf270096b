/*
 * Gives row kernels packed rows of three bytes a pixel over an array of any strides, and puts
 * their results back. SourceRows hands out the array's own bytes where its rows are already packed
 * in the wanted order, and otherwise fills a scratch row. TargetRows does the same for writing,
 * with store(y) as the step that spreads a scratch row over the array. PixelLayout::packedRows()
 * helps choose between the two ways, and mayShareBytes() lets a caller keep a result apart from
 * its source.
 */
#include "python/pixel_rows.h"

#include <cstring>

#include "core/image.h"
#include "core/instruction_set.h"
#include "core/vector_clones.h"

#if LUMIVEX_X86_KERNELS
#include <tmmintrin.h>
#endif

namespace lumivex::python {

namespace {

constexpr int kChannels = Image::kBytesPerPixel;

std::size_t rowBytes(const PixelLayout& layout) {
    return static_cast<std::size_t>(layout.width) * kChannels;
}

// The lowest and highest offset of one axis's elements from the start: a negative stride walks
// back from it.
void extendSpan(std::ptrdiff_t stride, int count, std::ptrdiff_t& low, std::ptrdiff_t& high) {
    // Four rows at stride -30 reach -90, which lowers only `low`. A count of 0 would step one
    // stride the wrong way, so empty layouts must be kept out.
    const std::ptrdiff_t reach = stride * (count - 1);
    (reach < 0 ? low : high) += reach;
}

// A packed row with the first and third byte of every pixel exchanged.
void swapRedBluePlain(const std::uint8_t* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += kChannels, out += kChannels) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

#if LUMIVEX_X86_KERNELS
// Five pixels a shuffle: 16 bytes read and written, 15 of them whole pixels, so each step
// overwrites the byte after the last one with the next step's first. The last pixels, which
// would read past the row, go the plain way.
LUMIVEX_SSSE3 void swapRedBlueSsse3(const std::uint8_t* in, std::uint8_t* out, int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    constexpr int kStep = 5;
    int x = 0;
    // A load takes 16 bytes, so six pixels (18 bytes) must remain, not five (15). Width 12
    // shuffles at x = 0 and 5 and leaves two pixels to the plain loop.
    for (; x + kStep + 1 <= width; x += kStep) {
        const std::size_t at = static_cast<std::size_t>(x) * kChannels;
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_shuffle_epi8(pixels, order));
    }
    const std::size_t at = static_cast<std::size_t>(x) * kChannels;
    swapRedBluePlain(in + at, out + at, width - x);
}
#endif

void swapRedBlue(const std::uint8_t* in, std::uint8_t* out, int width) {
#if LUMIVEX_X86_KERNELS
    if (kernelInstructionSet() != InstructionSet::Baseline) {
        return swapRedBlueSsse3(in, out, width);
    }
#endif
    swapRedBluePlain(in, out, width);
}

}  // namespace

bool PixelLayout::packedRows() const {
    // With at most one pixel a row, the pixel stride is never stepped, so its value does not
    // matter.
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

// Compares outer bounds only: interleaved views, such as the even and the odd columns, count as
// sharing although no byte is common.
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
    // Consecutive rows take different slots: rows 5 to 8 use 1, 2, 3 and 0, and row 9 then
    // replaces row 5.
    const std::size_t index = static_cast<std::size_t>(y) % slots_.size();
    std::uint8_t* out = slots_[index].data();
    // A held row is returned without looking at the array again, so later changes to its pixels
    // are not seen. -1 marks an unfilled slot, so y must not be negative.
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
    // Offsets follow the channel stride's sign: at -1 unswapped, the bytes come from 0, -1 and -2.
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

// Scratch rows alternate by parity, so store(y) must come before row(y + 2) is filled. Scratch is
// not loaded from the array: the kernel must write the whole row.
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
