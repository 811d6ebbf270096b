#pragma once

#include <cstdio>
#include <string>

#include "core/image.h"

namespace lumivex {

// Writes `image` as a raw colour Netpbm picture (P6): the header "P6\n<width> <height>\n255\n",
// then the pixels as red, green, blue, the top row first. An existing file is replaced whole or
// not at all. Throws CodecError: "Cannot create file ..." when the file cannot be created or
// replaced, "Cannot write file ..." when writing fails.
void writePpm(const Image& image, const std::string& path);

// The same bytes to an open stream, flushed; throws the "Cannot write to the output stream"
// CodecError when writing fails.
void writePpm(const Image& image, std::FILE* stream);

// Writes `image` as the least raw Netpbm picture that holds its pixels, as writePpm does
// otherwise: P4 (PBM, "P4\n<width> <height>\n", 1 for black) when every pixel is pure black or
// pure white, P5 (PGM, one sample a pixel, maxval 255) when every pixel has red = green = blue,
// else P6. For a .pnm name, which any of the three may carry.
void writePnm(const Image& image, const std::string& path);

}  // namespace lumivex
