#pragma once

#include <concepts>
#include <cstddef>

#include "core/image.h"

namespace lumivex {

// Byte offsets and lengths are std::size_t, never int or unsigned, whose 3 * x wraps from
// 715,827,883 or 1,431,655,766 pixels a row on. bytesOf(n, size) is the length of n items of
// `size` bytes each, which is also where item n (n >= 0) starts.
template <std::integral Count>
constexpr std::size_t bytesOf(Count n, std::size_t size) {
    return static_cast<std::size_t>(n) * size;
}

// The same for the pixels of an image row: where pixel x starts, or the bytes of x pixels.
template <std::integral Count>
constexpr std::size_t pixelBytes(Count x) {
    return bytesOf(x, Image::kBytesPerPixel);
}

}  // namespace lumivex
