#pragma once

#include "core/image.h"

namespace lumivex {

// The picture `stored` shown upright as its EXIF `orientation` (1 to 8, see PictureMetadata)
// asks: mirrored or turned, with width and height swapped for 5 to 8. Orientation 1, and any
// number outside 1 to 8, gives `stored` itself.
Image orientedUpright(const Image& stored, int orientation);

}  // namespace lumivex
