#pragma once

#include "codec/input_file.h"
#include "codec/picture_reader.h"

namespace lumivex {

// The JPEG reader over libjpeg, in two steps. The constructor reads the header only (the markers
// up to the first scan); decodeInto decodes the pixels at full size with the floating-point
// inverse DCT, fancy upsampling and block smoothing:
// - three components (YCbCr or RGB): the samples as they are, blue, green, red;
// - one component: libjpeg's one-pass quantiser to 236 gray levels with Floyd-Steinberg
//   dithering, each pixel's level in all three bytes;
// - four components (CMYK, or YCCK that libjpeg turns into CMYK): converted to RGB as
//   R = (255 - C) (255 - K) / 255 and so on; files with an Adobe marker store the inks inverted.
// libjpeg goes on after its warnings: a file cut short decodes with libjpeg's padding, and
// warning() gives the first warning's text for a caller that must not accept such a picture. The
// work a file may ask for is bounded in proportion to its size (see jpeg_work_bound.cpp): a picture
// far larger than its file, more than 500 scans, or scans going over the blocks far more often than
// the file's size justifies fail with a CodecError.
class JpegReader final : public PictureReader {
  public:
    // A file of zero bytes is a 0 x 0 picture here: reading it checks nothing. Throws
    // InvalidPicture when libjpeg rejects the header, a CodecError for a component count other
    // than 1, 3 or 4 and for a picture far larger than the file can describe, and the
    // out-of-memory CodecError for a picture too large to decode.
    explicit JpegReader(InputFile file);

    std::string warning() const override { return warning_; }

  private:
    // Throws the "JPEG error #N" CodecError when libjpeg fails, a zero-byte file included, and a
    // CodecError naming the file when it asks for more scans or scan work than its bounds. Keeps
    // as metadata the orientation of the first APP1 Exif segment and the profile of the APP2
    // ICC_PROFILE chunks.
    void decodePixels(Image& target) override;

    std::string warning_;
};

}  // namespace lumivex
