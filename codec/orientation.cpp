/*
 * Builds the upright picture by going over its pixels and copying each from the place in the
 * stored picture that the orientation maps it to.
 */
#include "codec/orientation.h"

#include <cstring>

namespace lumivex {

namespace {

// Where the shown pixel (x, y) is stored, for a stored picture of width w and height h.
struct StoredAt {
    int x;
    int y;
};

// Here x and y count in the shown picture, w and h in the stored one. With orientation 6 and a
// stored 4 x 3 picture, shown (0, 0) comes from stored (0, 2) and shown (2, 3) from stored (3, 0).
StoredAt storedPixel(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

Image orientedUpright(const Image& stored, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return stored;
    }
    const bool swapped = orientation >= 5;
    const int w = stored.width();
    const int h = stored.height();
    // The pixels may start uninitialized because the loops below set each one.
    Image shown = Image::uninitialized(swapped ? h : w, swapped ? w : h);
    for (int y = 0; y < shown.height(); ++y) {
        std::uint8_t* out = shown.mutableRow(y);
        for (int x = 0; x < shown.width(); ++x, out += Image::kBytesPerPixel) {
            const StoredAt at = storedPixel(orientation, x, y, w, h);
            std::memcpy(out, stored.row(at.y) + std::size_t{3} * static_cast<std::size_t>(at.x),
                        Image::kBytesPerPixel);
        }
    }
    return shown;
}

}  // namespace lumivex
