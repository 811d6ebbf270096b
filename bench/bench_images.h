#pragma once

#include "core/image.h"

namespace lumivex::bench {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Random bytes, or random pure black and pure white pixels when `binary`.
Image randomPicture(bool binary);

// Something like a photograph, for the file formats: smooth gradients of colour, a few sharp
// shapes and a fine random texture.
const Image& photoPicture();

// The photo's gray Sobel edges (red = green = blue), its threshold (pure black and white), and
// a graphic: flat colour areas, lines and a little text-like detail.
const Image& edgeMapPicture();
const Image& binaryMapPicture();
const Image& graphicPicture();

}  // namespace lumivex::bench
