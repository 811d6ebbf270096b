#pragma once

#include "codec/input_file.h"
#include "codec/picture_reader.h"

namespace lumivex {

// The PNG reader over libspng, in two steps. The constructor reads the header; decodeInto
// decodes the pixels of every colour type and bit depth, interlaced or not, as blue, green,
// red: samples of fewer than 8 bits are widened exactly, 16-bit samples rounded to the nearest
// 8-bit value, and transparency (an alpha channel or a tRNS chunk) composited over white with
// exact rounding. Gamma and colour profiles do not change the pixels, which are taken as stored,
// as for BMP and JPEG; the eXIf orientation and the iCCP profile are kept as metadata().
class PngReader final : public PictureReader {
  public:
    // Throws InvalidPicture for a file that is not a PNG picture (no PNG signature, a header
    // libspng rejects), the out-of-memory CodecError for a picture too large to decode, and a
    // CodecError naming the file for a picture far larger than the file can hold.
    explicit PngReader(InputFile file);

  private:
    // Throws a CodecError naming the file when the file is cut short or damaged (a bad
    // checksum of a critical chunk, broken compressed data, a pixel outside the palette). An
    // ancillary chunk with a bad checksum is left out.
    void decodePixels(Image& target) override;
};

}  // namespace lumivex
