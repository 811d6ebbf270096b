#pragma once

#include <cstdio>
#include <string>

#include "codec/encoder_settings.h"
#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// Writes `image` as a PNG, not interlaced, in the least form that holds its pixels exactly:
// 1-bit gray when every pixel is pure black or pure white, 8-bit gray when every pixel has
// red = green = blue, else 8-bit RGB. The only ancillary chunks are `metadata`'s: iCCP for a
// profile and eXIf for an orientation other than 1. png_writer.cpp gives the measurements
// behind the filters and the compression; a `compression` other than kPngCompression is zlib's
// own effort at that level (0 to 9, 0 storing the rows). With `threads` above 1, a large
// picture's rows are compressed on that many threads at once. An existing file is replaced
// whole or not at all. Throws CodecError: "Cannot create file ..." when the file cannot be
// created or replaced, "Cannot write file ..." when writing fails on the way, and a CodecError
// naming the file for an empty image, which PNG cannot hold.
void writePng(const Image& image, const std::string& path, const PictureMetadata& metadata,
              unsigned threads = 1, int compression = kPngCompression);
void writePng(const Image& image, const std::string& path, unsigned threads = 1);

// Writes `image` as PNG to an open stream (standard output, say), which stays open and is
// flushed. Throws the "Cannot write to the output stream" CodecError when writing fails, and a
// CodecError for an empty image.
void writePng(const Image& image, std::FILE* stream, const PictureMetadata& metadata,
              unsigned threads = 1, int compression = kPngCompression);
void writePng(const Image& image, std::FILE* stream, unsigned threads = 1);

}  // namespace lumivex
