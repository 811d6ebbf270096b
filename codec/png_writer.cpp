#include "codec/png_writer.h"

#include "codec/codec_error.h"

namespace lumivex {

void writePng(const Image&, const std::string& path) {
    throw CodecError("PNG writing is not available yet", path);
}

void writePng(const Image&, std::FILE*) {
    throw CodecError("PNG writing is not available yet");
}

}  // namespace lumivex
