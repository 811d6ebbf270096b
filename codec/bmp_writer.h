#pragma once

#include <cstdio>
#include <string>

#include "core/image.h"

namespace lumivex {

// Writes `image` as an uncompressed 24-bit BMP: "BM" file header, 40-byte information header,
// no colour table, rows from the bottom up, each padded to a multiple of 4 bytes. An empty
// image gives a file of 0 bytes. An existing file is replaced whole or not at all (ReplacingFile
// says who owns the new file and which permissions it gets).
// Throws CodecError, leaving an existing file as it was and nothing beside it:
//   Cannot write "F": a BMP file holds at most 4 GiB     before anything is created
//   Cannot create file "F". R    the file cannot be created or put in the target's place
//   Cannot write file "F". R     writing, flushing or syncing its bytes failed (a full disk)
void writeBmp(const Image& image, const std::string& path);

// The same bytes to an open stream (standard output, say), flushed; nothing for an empty image.
// Throws a CodecError for a picture of more than 4 GiB as BMP and the "Cannot write the output
// stream" CodecError when writing fails.
void writeBmp(const Image& image, std::FILE* stream);

}  // namespace lumivex
