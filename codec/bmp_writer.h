#pragma once

#include <string>

#include "core/image.h"

namespace lumivex {

// Writes `image` as an uncompressed 24-bit BMP: "BM" file header, 40-byte information header,
// no colour table, rows from the bottom up, each padded to a multiple of 4 bytes. An empty
// image gives a file of 0 bytes. An existing file is replaced whole or not at all.
// Throws CodecError: "Cannot create file ..." when the file cannot be created or replaced.
void writeBmp(const Image& image, const std::string& path);

}  // namespace lumivex
