#pragma once

#include <cstdio>
#include <string>

#include "core/image.h"

namespace lumivex {

// Writes `image` as an 8-bit RGB PNG, not interlaced. An existing file is replaced whole or not
// at all.
void writePng(const Image& image, const std::string& path);

// Writes `image` as PNG to an open stream (standard output, say); the stream stays open.
void writePng(const Image& image, std::FILE* stream);

}  // namespace lumivex
