#pragma once

#include <string>

#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex {

// One file's decoder after it has read the header: the picture's size is known, the pixels are
// decoded on request. Implemented by each format's reader (BmpReader, JpegReader, PngReader,
// TiffReader, NetpbmReader) through PictureReader; the format table says which openDecoder picks.
class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    // True when decodeInto writes every pixel, so a fresh target needs no background colour.
    virtual bool coversEveryPixel() const = 0;

    // Decodes the pixels into `target`, which has the picture's size. Pixels the file does not
    // describe keep their colour. Throws CodecError; may be called again after success or failure.
    virtual void decodeInto(Image& target) = 0;

    // What the file says besides the pixels (orientation, colour profile); complete after
    // decodeInto, as a format may keep it after the pixels. Nothing for a format without it.
    virtual PictureMetadata metadata() const { return {}; }

    // The first warning of the last decodeInto, in the library's own words, when the decoder
    // went on past damage (a JPEG file cut short decodes with padding); empty when none.
    virtual std::string warning() const { return {}; }
};

}  // namespace lumivex
