#include "core/point_ops.h"

#include <algorithm>
#include <cstring>

#include "core/gray_value.h"
#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// Pixels handled per pass, so that the flags of one pass stay in the first-level cache.
constexpr int kChunkPixels = 1024;

// Flags for one chunk, with room to read them eight at a time.
struct ChunkFlags {
    alignas(8) std::uint8_t flag[kChunkPixels + 8];
};

// Calls fix(x) for every pixel x < count whose flag is set; the flags past `count` are zero.
template <class Fix>
LUMIVEX_KERNEL_INLINE void forEachFlagged(const ChunkFlags& flags, int count, Fix fix) {
    for (int x = 0; x < count; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, flags.flag + x, sizeof word);
        if (word == 0) {
            continue;
        }
        for (int k = x; k < x + 8; ++k) {
            if (flags.flag[k] != 0) {
                fix(k);
            }
        }
    }
}

LUMIVEX_KERNEL_INLINE void setPixel(std::uint8_t* pixel, std::uint8_t level) {
    pixel[0] = level;
    pixel[1] = level;
    pixel[2] = level;
}

}  // namespace

LUMIVEX_ROW_KERNEL
void grayRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const HalfwayTable& halfway = halfwayTable();
    ChunkFlags flags;
    for (int start = 0; start < width; start += kChunkPixels) {
        const int count = std::min(kChunkPixels, width - start);
        const std::uint8_t* in = source + 3 * start;
        std::uint8_t* out = target + 3 * start;
        // Integer rounding of the hundredfold sum; exact everywhere but on the halfway pixels.
        for (int x = 0; x < count; ++x) {
            const auto sum = static_cast<std::uint16_t>(30 * in[3 * x + 2] + 59 * in[3 * x + 1] +
                                                        11 * in[3 * x] + 50);
            const auto level = static_cast<std::uint16_t>(sum / 100);
            flags.flag[x] = static_cast<std::uint16_t>(sum - 100 * level) == 0;
            setPixel(out + 3 * x, static_cast<std::uint8_t>(level));
        }
        std::memset(flags.flag + count, 0, 8);
        forEachFlagged(flags, count, [&](int x) {
            setPixel(out + 3 * x, grayValue(halfway, in[3 * x + 2], in[3 * x + 1], in[3 * x]));
        });
    }
}

LUMIVEX_ROW_KERNEL
void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width, int threshold) {
    // With s = 30R + 59G + 11B, the gray value exceeds T exactly where s > 100T + 50, except
    // for s = 100T + 50, a halfway pixel whose rounding decides.
    const int clamped = std::clamp(threshold, -1, 255);
    const auto limit = static_cast<std::int16_t>(100 * clamped + 50);
    const HalfwayTable& halfway = halfwayTable();
    ChunkFlags flags;
    for (int start = 0; start < width; start += kChunkPixels) {
        const int count = std::min(kChunkPixels, width - start);
        const std::uint8_t* in = source + 3 * start;
        std::uint8_t* out = target + 3 * start;
        for (int x = 0; x < count; ++x) {
            const auto sum =
                static_cast<std::int16_t>(30 * in[3 * x + 2] + 59 * in[3 * x + 1] + 11 * in[3 * x]);
            flags.flag[x] = sum == limit;
            setPixel(out + 3 * x, sum > limit ? 255 : 0);
        }
        std::memset(flags.flag + count, 0, 8);
        forEachFlagged(flags, count, [&](int x) {
            const bool white =
                grayValue(halfway, in[3 * x + 2], in[3 * x + 1], in[3 * x]) > threshold;
            setPixel(out + 3 * x, white ? 255 : 0);
        });
    }
}

LUMIVEX_ROW_KERNEL
void invertRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = static_cast<std::uint8_t>(~source[i]);
    }
}

}  // namespace lumivex
