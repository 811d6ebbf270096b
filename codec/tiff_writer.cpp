#include "codec/tiff_writer.h"

#include "codec/codec_error.h"

namespace lumivex {

void writeTiff(const Image&, const std::string& path, TiffCompression) {
    throw CodecError("TIFF writing is not available yet", path);
}

void writeTiff(const Image&, std::FILE*, TiffCompression) {
    throw CodecError("TIFF writing is not available yet");
}

}  // namespace lumivex
