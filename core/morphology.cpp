#include "core/morphology.h"

#include <cstring>

#include "core/image.h"

namespace lumivex {

namespace {

inline bool isAll(const std::uint8_t* pixel, std::uint8_t value) {
    return pixel[0] == value && pixel[1] == value && pixel[2] == value;
}

// Pixel x of the target becomes `to` where the source pixel is `from` and one of its four edge
// neighbours is `to`; every other pixel keeps its source value.
inline void morphRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
                     std::uint8_t* target, int width, std::uint8_t from, std::uint8_t to) {
    for (int x = 1; x < width - 1; ++x) {
        const std::size_t i = static_cast<std::size_t>(x) * Image::kBytesPerPixel;
        const bool turns =
            isAll(row + i, from) && (isAll(row + i - 3, to) || isAll(row + i + 3, to) ||
                                     isAll(above + i, to) || isAll(below + i, to));
        if (turns) {
            std::memset(target + i, to, Image::kBytesPerPixel);
        } else {
            std::memcpy(target + i, row + i, Image::kBytesPerPixel);
        }
    }
}

}  // namespace

void dilateRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
               std::uint8_t* target, int width) {
    morphRow(above, row, below, target, width, 255, 0);
}

void erodeRow(const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below,
              std::uint8_t* target, int width) {
    morphRow(above, row, below, target, width, 0, 255);
}

}  // namespace lumivex
