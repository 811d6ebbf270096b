#pragma once

#include <cstdio>

#include "core/image.h"

namespace lumivex {

// writeBmp's bytes to an open stream (standard output, say), flushed; nothing for an empty
// image. Throws a CodecError for a picture of more than 4 GiB as BMP and the "Cannot write the
// output stream" CodecError when writing fails.
void writeBmp(const Image& image, std::FILE* stream);

}  // namespace lumivex
