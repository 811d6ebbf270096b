#pragma once

#include "codec/input_file.h"
#include "codec/picture_reader.h"

namespace lumivex {

// The TIFF reader over libtiff, for the first page of a file in the baseline forms: bilevel,
// gray of 1, 2, 4, 8 or 16 bits (black or white as zero), palette of 1, 2, 4 or 8 bits, RGB of
// 8 or 16 bits, with or without an alpha sample, in strips or tiles, uncompressed, LZW, Deflate
// or PackBits. 16-bit samples round to the nearest 8-bit value; alpha is composited over white with
// exact rounding. The pixels are taken as stored, as for the other formats; the orientation tag
// and the colour profile are kept as metadata().
class TiffReader final : public PictureReader {
  public:
    // Throws InvalidPicture for a file that libtiff cannot open as a TIFF, a CodecError naming
    // the file and the reason for a TIFF of another form (JPEG-compressed, CMYK, floating-point
    // samples, planes stored apart...), the out-of-memory CodecError for a picture too large to
    // decode and a CodecError for a picture far larger than the file can hold.
    explicit TiffReader(InputFile file);

  private:
    // Throws a CodecError naming the file, with libtiff's reason, when the file is cut short or
    // its data is damaged.
    void decodePixels(Image& target) override;
};

}  // namespace lumivex
