#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image.h"

namespace lumivex {

// The least a picture's pixels need of a lossless file: every pixel pure black or pure white,
// every pixel with red = green = blue, or colour.
enum class PixelForm { Bilevel, Gray, Colour };

// The form of `image`, in one pass that stops at the first coloured pixel. An empty image is
// Bilevel.
PixelForm pixelFormOf(const Image& image);

// Which bit value a bilevel row gives white: PNG and gray TIFF 1, PBM 0.
enum class WhiteBit { One, Zero };

// The bytes of one row of `width` pixels in `form`: red, green, blue; one gray sample; or one
// bit a pixel, the first pixel in the high bit and the last byte padded with zeros.
std::size_t packedRowBytes(PixelForm form, std::size_t width);

// Packs the blue-green-red row `bgr` into `out` (packedRowBytes long) in `form`, which the
// row must fit: gray takes the green sample, bilevel its top bit.
void packRow(PixelForm form, const std::uint8_t* bgr, std::size_t width, std::uint8_t* out,
             WhiteBit white = WhiteBit::One);

}  // namespace lumivex
