#pragma once

#include <cstdio>
#include <string>

#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// Lzw: each form compressed in its own way (below).
enum class TiffCompression { None, Lzw };

// Writes `image` as a TIFF of one page, in strips of about 8 KiB, in the least form that holds
// its pixels exactly: 1-bit gray (min-is-black) when every pixel is pure black or pure white,
// 8-bit gray when every pixel has red = green = blue, else 8-bit RGB, samples interleaved.
// Compressed, the 8-bit forms take LZW with horizontal differencing and the 1-bit form
// Deflate; or all uncompressed; `metadata`'s orientation and ICC profile go in as tags. An
// existing file is replaced whole or not at all. Throws
// CodecError: "Cannot create file ..." when the file cannot be created or replaced, "Cannot
// write file ..." when writing fails on the way, and a CodecError naming the file for an empty
// image, which TIFF cannot hold, or when libtiff fails.
void writeTiff(const Image& image, const std::string& path,
               TiffCompression compression = TiffCompression::Lzw,
               const PictureMetadata& metadata = {});

// Writes `image` as TIFF to an open stream (standard output, say), which stays open and is
// flushed. TIFF's directory is written after the pixels and pointed to from the file's start,
// so the file is made in memory first. Throws the "Cannot write to the output stream"
// CodecError when writing fails, and a CodecError for an empty image.
void writeTiff(const Image& image, std::FILE* stream,
               TiffCompression compression = TiffCompression::Lzw,
               const PictureMetadata& metadata = {});

}  // namespace lumivex
