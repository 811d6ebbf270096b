/*
 * Joins the two steps of reading: a Picture owns a decoder that has read its header, and decode
 * allocates an image and goes through decodeInto, so a CodecError whitens the target on either
 * route.
 */
#include "codec/picture.h"

#include <cstring>
#include <optional>
#include <utility>

#include "codec/codec_error.h"
#include "codec/picture_allocation.h"
#include "codec/picture_formats.h"

namespace lumivex {

namespace {

void fillWhite(Image& image) {
    if (image.empty()) {
        return;
    }
    std::uint8_t* const top = image.mutableRow(0);
    for (int y = 0; y < image.height(); ++y) {
        // Rows start stride() bytes apart, and only the rowBytes() of each are set.
        std::memset(top + y * image.stride(), 0xFF, image.rowBytes());
    }
}

}  // namespace

Picture::Picture(std::unique_ptr<PictureDecoder> decoder, std::string path)
    : decoder_(std::move(decoder)), path_(std::move(path)) {}

void Picture::decodeInto(Image& target) {
    try {
        decoder_->decodeInto(target);
    } catch (const CodecError&) {
        fillWhite(target);
        throw;
    }
}

Image Picture::decode() {
    // Skipped pixels keep the target's colour, so only a decoder that covers everything may start
    // on unset memory.
    Image image = allocatePicture(
        width(), height(), path_,
        decoder_->coversEveryPixel() ? PictureFill::Unspecified : PictureFill::White);
    decodeInto(image);
    return image;
}

Picture loadPicture(const std::string& path) {
    return openPicture(path, PictureReading::Dialog);
}

Image readImage(const std::string& path) {
    return loadPicture(path).decode();
}

}  // namespace lumivex
