#pragma once

#include <memory>
#include <string>

#include "codec/picture_decoder.h"
#include "core/image.h"

namespace lumivex {

// A picture file whose header has been read, in the two steps the preview needs:
//
//   Picture picture = loadPicture(path);          // step 1: the size is known
//   Image image(picture.width(), picture.height());  // white until drawn
//   picture.decodeInto(image);                     // step 2: the pixels
//
// Step 1 (loadPicture for the window's BMP and JPEG, openPicture for every format) throws
// InvalidPicture for a file that is not a picture (an extension of no format, GIF included; a
// file its reader rejects as not of its format) and CodecError for every other failure (the file
// cannot be opened, it ends inside its headers, the picture is too large). Step 2 throws
// CodecError for a file that cannot be decoded: "JPEG error #N" for a JPEG file libjpeg cannot
// decode, a zero-byte JPEG file included; a damaged or cut-short file of the other formats.
class Picture {
  public:
    // The picture of the file `path`, whose header `decoder` has read.
    Picture(std::unique_ptr<PictureDecoder> decoder, std::string path);

    int width() const { return decoder_ ? decoder_->width() : 0; }
    int height() const { return decoder_ ? decoder_->height() : 0; }

    // Decodes into `target`, which must be width() x height() (std::invalid_argument otherwise,
    // before anything is written). Pixels the file does not describe (skipped by RLE) keep their
    // colour. After a CodecError every pixel of `target` is white; after any other exception
    // (std::bad_alloc of the decoder's scratch) it holds what the decoder wrote.
    void decodeInto(Image& target);

    // Decodes into a new image; the pixels the file does not describe are white.
    Image decode();

    // See PictureDecoder: complete after a decoding.
    PictureMetadata metadata() const { return decoder_ ? decoder_->metadata() : PictureMetadata{}; }
    std::string warning() const { return decoder_ ? decoder_->warning() : std::string(); }

  private:
    std::unique_ptr<PictureDecoder> decoder_;
    std::string path_;
};

// Step 1 for the selection dialog, with the decoder chosen by the extension, the text after the
// last "." of the file's name, letter case ignored, among the formats the format table lets the
// dialog read: "bmp" reads BMP, "jpg" and "jpeg" read JPEG, any other is an InvalidPicture
// without the file being opened.
Picture loadPicture(const std::string& path);

// Both steps at once.
Image readImage(const std::string& path);

}  // namespace lumivex
