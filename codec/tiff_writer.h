#pragma once

#include <cstdio>
#include <string>

#include "core/image.h"

namespace lumivex {

enum class TiffCompression { None, Lzw };

// Writes `image` as an 8-bit RGB TIFF of one page. An existing file is replaced whole or not at
// all.
void writeTiff(const Image& image, const std::string& path,
               TiffCompression compression = TiffCompression::Lzw);

// Writes `image` as TIFF to an open stream (standard output, say); the stream stays open.
void writeTiff(const Image& image, std::FILE* stream,
               TiffCompression compression = TiffCompression::Lzw);

}  // namespace lumivex
