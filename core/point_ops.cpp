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

LUMIVEX_KERNEL_INLINE void setPixel(std::uint8_t* pixel, std::uint8_t level) {
    pixel[0] = level;
    pixel[1] = level;
    pixel[2] = level;
}

// Runs of up to kChunkPixels pixels go through `rule(in, out, flags, count)`, a loop the
// vectoriser takes, which writes every pixel and flags the few it cannot decide; then
// `fix(in, out)` rewrites each flagged pixel.
template <class Rule, class Fix>
LUMIVEX_KERNEL_INLINE void withFixups(const std::uint8_t* source, std::uint8_t* target, int width,
                                      Rule rule, Fix fix) {
    alignas(8) std::uint8_t flags[kChunkPixels + 8];
    for (int start = 0; start < width; start += kChunkPixels) {
        const int count = std::min(kChunkPixels, width - start);
        const std::uint8_t* in = source + 3 * start;
        std::uint8_t* out = target + 3 * start;
        rule(in, out, flags, count);
        std::memset(flags + count, 0, 8);
        for (int x = 0; x < count; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, flags + x, sizeof word);
            for (int k = x; word != 0 && k < x + 8; ++k) {
                if (flags[k] != 0) {
                    fix(in + 3 * k, out + 3 * k);
                }
            }
        }
    }
}

}  // namespace

LUMIVEX_ROW_KERNEL
void grayRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const HalfwayTable& halfway = halfwayTable();
    withFixups(
        source, target, width,
        [](const std::uint8_t* in, std::uint8_t* out, std::uint8_t* flags, int count) {
            // Integer rounding of the hundredfold sum: exact but on the halfway pixels.
            for (int x = 0; x < count; ++x) {
                const auto sum = static_cast<std::uint16_t>(
                    30 * in[3 * x + 2] + 59 * in[3 * x + 1] + 11 * in[3 * x] + 50);
                const auto level = static_cast<std::uint16_t>(sum / 100);
                flags[x] = static_cast<std::uint16_t>(sum - 100 * level) == 0;
                setPixel(out + 3 * x, static_cast<std::uint8_t>(level));
            }
        },
        [&halfway](const std::uint8_t* in, std::uint8_t* out) {
            setPixel(out, grayValue(halfway, in[2], in[1], in[0]));
        });
}

LUMIVEX_ROW_KERNEL
void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width, int threshold) {
    // With s = 30R + 59G + 11B, the gray value exceeds T exactly where s > 100T + 50, except
    // for s = 100T + 50, a halfway pixel whose rounding decides.
    const auto limit = static_cast<std::int16_t>(100 * std::clamp(threshold, -1, 255) + 50);
    const HalfwayTable& halfway = halfwayTable();
    withFixups(
        source, target, width,
        [limit](const std::uint8_t* in, std::uint8_t* out, std::uint8_t* flags, int count) {
            for (int x = 0; x < count; ++x) {
                const auto sum = static_cast<std::int16_t>(30 * in[3 * x + 2] + 59 * in[3 * x + 1] +
                                                           11 * in[3 * x]);
                flags[x] = sum == limit;
                setPixel(out + 3 * x, sum > limit ? 255 : 0);
            }
        },
        [&halfway, threshold](const std::uint8_t* in, std::uint8_t* out) {
            setPixel(out, grayValue(halfway, in[2], in[1], in[0]) > threshold ? 255 : 0);
        });
}

LUMIVEX_ROW_KERNEL
void invertRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = static_cast<std::uint8_t>(~source[i]);
    }
}

}  // namespace lumivex
