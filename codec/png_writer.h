#pragma once

#include <cstdio>
#include <string>

#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// The zlib compression level of every PNG file written (0 to 9); png_writer.cpp gives the
// measurements behind the choice.
constexpr int kPngCompressionLevel = 6;

// Writes `image` as an 8-bit RGB PNG, not interlaced, at kPngCompressionLevel with libspng's
// adaptive row filters; the only ancillary chunks are `metadata`'s, eXIf for an orientation other
// than 1 and iCCP for a profile. An existing file is replaced whole or not at
// all. Throws CodecError: "Cannot create file ..." when the file cannot be created or replaced,
// "Cannot write file ..." when writing fails on the way, and a CodecError naming the file for
// an empty image, which PNG cannot hold.
void writePng(const Image& image, const std::string& path, const PictureMetadata& metadata);
void writePng(const Image& image, const std::string& path);

// Writes `image` as PNG to an open stream (standard output, say), which stays open and is
// flushed. Throws the "Cannot write to the output stream" CodecError when writing fails, and a
// CodecError for an empty image.
void writePng(const Image& image, std::FILE* stream, const PictureMetadata& metadata);
void writePng(const Image& image, std::FILE* stream);

}  // namespace lumivex
