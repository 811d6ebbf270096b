#pragma once

#include <cstdio>
#include <string>

#include "codec/encoder_settings.h"
#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// Writes `image` as a baseline JPEG of three components at `quality` (kJpegQuality, 88, unless
// the tool is told otherwise), libjpeg's defaults
// otherwise. An empty image gives a file of 0 bytes. An existing file is replaced whole or not
// at all (see ReplacingFile). Throws CodecError: "Cannot create file ..." when the file
// cannot be created or replaced, "Cannot write file ..." when writing its bytes fails, "JPEG
// error #N" when libjpeg fails otherwise. `metadata` adds an APP1 Exif segment for an
// orientation other than 1 and APP2 ICC_PROFILE chunks for a profile.
void writeJpeg(const Image& image, const std::string& path, const PictureMetadata& metadata,
               int quality = kJpegQuality);
void writeJpeg(const Image& image, const std::string& path);

// The same bytes to an open stream (standard output, say), flushed; nothing for an empty image.
// Throws the "Cannot write to the output stream" CodecError when writing fails, "JPEG error #N"
// when libjpeg fails otherwise.
void writeJpeg(const Image& image, std::FILE* stream, const PictureMetadata& metadata,
               int quality = kJpegQuality);
void writeJpeg(const Image& image, std::FILE* stream);

}  // namespace lumivex
