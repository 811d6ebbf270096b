#include "codec/png_reader.h"

#include <utility>

#include "codec/codec_error.h"

namespace lumivex {

PngReader::PngReader(InputFile file) : file_(std::move(file)) {
    throw CodecError("PNG reading is not available yet", file_.path());
}

void PngReader::decodeInto(Image&) {
    throw CodecError("PNG reading is not available yet");
}

}  // namespace lumivex
