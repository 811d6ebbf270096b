#include "core/edges.h"

#include <algorithm>

#include "core/image.h"
#include "core/vector_clones.h"

namespace lumivex {

namespace {

// max(clamp(V), clamp(H)) is clamp(max(V, H)), as clamping keeps the order.
LUMIVEX_KERNEL_INLINE std::uint8_t strongerEdge(std::int16_t vertical, std::int16_t horizontal) {
    const std::int16_t stronger = std::max(vertical, horizontal);
    return static_cast<std::uint8_t>(std::clamp<std::int16_t>(stronger, 0, 255));
}

}  // namespace

LUMIVEX_ROW_KERNEL
void sobelRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const auto vertical =
            static_cast<std::int16_t>((below[i - 3] - above[i - 3]) + 2 * (below[i] - above[i]) +
                                      (below[i + 3] - above[i + 3]));
        const auto horizontal = static_cast<std::int16_t>((above[i + 3] - above[i - 3]) +
                                                          2 * (row[i + 3] - row[i - 3]) +
                                                          (below[i + 3] - below[i - 3]));
        target[i] = strongerEdge(vertical, horizontal);
    }
}

LUMIVEX_ROW_KERNEL
void prewittRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                std::uint8_t* target, int width) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const auto vertical = static_cast<std::int16_t>(
            (below[i - 3] - above[i - 3]) + (below[i] - above[i]) + (below[i + 3] - above[i + 3]));
        const auto horizontal =
            static_cast<std::int16_t>((above[i - 3] - above[i + 3]) + (row[i - 3] - row[i + 3]) +
                                      (below[i - 3] - below[i + 3]));
        target[i] = strongerEdge(vertical, horizontal);
    }
}

}  // namespace lumivex
