#pragma once

#include <string>

#include "core/image.h"

namespace lumivex {

enum class PictureFill { White, Unspecified };

// A width x height image for the pixels of the picture file `path`, white or left for a decoder
// that writes every pixel. Running out of memory is the CodecError
// Out of memory: no room for the W x H pixels of "F"
// naming the file, so that every reader reports it alike.
Image allocatePicture(int width, int height, const std::string& path, PictureFill fill);

}  // namespace lumivex
