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

}  // namespace lumivex
