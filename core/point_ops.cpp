#include "core/point_ops.h"

#include "core/gray_value.h"
#include "core/image.h"

namespace lumivex {

void grayRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const HalfwayTable& halfway = halfwayTable();
    for (int x = 0; x < width; ++x, source += 3, target += 3) {
        const std::uint8_t level = grayValue(halfway, source[2], source[1], source[0]);
        target[0] = level;
        target[1] = level;
        target[2] = level;
    }
}

void thresholdRow(const std::uint8_t* source, std::uint8_t* target, int width, int threshold) {
    const HalfwayTable& halfway = halfwayTable();
    for (int x = 0; x < width; ++x, source += 3, target += 3) {
        const bool white = grayValue(halfway, source[2], source[1], source[0]) > threshold;
        const std::uint8_t level = white ? 255 : 0;
        target[0] = level;
        target[1] = level;
        target[2] = level;
    }
}

void invertRow(const std::uint8_t* source, std::uint8_t* target, int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * Image::kBytesPerPixel;
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = static_cast<std::uint8_t>(~source[i]);
    }
}

}  // namespace lumivex
