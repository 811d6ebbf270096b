#include "codec/tiff_reader.h"

#include <utility>

#include "codec/codec_error.h"

namespace lumivex {

TiffReader::TiffReader(InputFile file) : file_(std::move(file)) {
    throw CodecError("TIFF reading is not available yet", file_.path());
}

void TiffReader::decodeInto(Image&) {
    throw CodecError("TIFF reading is not available yet");
}

}  // namespace lumivex
