#pragma once

#include "core/image.h"

namespace lumivex {

// `picture` shrunk to width x height (each at most the picture's own side): every pixel the mean
// of the block of picture pixels it covers. Reads the picture once, row by row.
Image scaleDown(const Image& picture, int width, int height);

}  // namespace lumivex
