#include "core/edges.h"

#include <algorithm>

#include "core/image.h"

namespace lumivex {

namespace {

inline int clampToByte(int value) {
    return std::clamp(value, 0, 255);
}

inline std::uint8_t strongerEdge(int vertical, int horizontal) {
    return static_cast<std::uint8_t>(std::max(clampToByte(vertical), clampToByte(horizontal)));
}

}  // namespace

void sobelRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const int vertical = (below[i - 3] + 2 * below[i] + below[i + 3]) -
                             (above[i - 3] + 2 * above[i] + above[i + 3]);
        const int horizontal = (above[i + 3] + 2 * row[i + 3] + below[i + 3]) -
                               (above[i - 3] + 2 * row[i - 3] + below[i - 3]);
        target[i] = strongerEdge(vertical, horizontal);
    }
}

void prewittRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                std::uint8_t* target, int width) {
    const std::size_t end = static_cast<std::size_t>(width - 1) * Image::kBytesPerPixel;
    for (std::size_t i = Image::kBytesPerPixel; i < end; ++i) {
        const int vertical =
            (below[i - 3] + below[i] + below[i + 3]) - (above[i - 3] + above[i] + above[i + 3]);
        const int horizontal =
            (above[i - 3] + row[i - 3] + below[i - 3]) - (above[i + 3] + row[i + 3] + below[i + 3]);
        target[i] = strongerEdge(vertical, horizontal);
    }
}

}  // namespace lumivex
