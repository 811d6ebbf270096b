#include "codec/picture.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "codec/bmp_reader.h"
#include "codec/codec_error.h"
#include "codec/jpeg_reader.h"

namespace lumivex {

namespace {

enum class Decoder { None, Bmp, Jpeg };

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

Decoder decoderFor(std::string_view path) {
    const std::size_t nameStart = path.find_last_of("/\\:");
    const std::string_view name =
        nameStart == std::string_view::npos ? path : path.substr(nameStart + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return Decoder::None;
    }
    const std::string_view extension = name.substr(dot + 1);
    if (equalsIgnoringCase(extension, "bmp")) {
        return Decoder::Bmp;
    }
    if (equalsIgnoringCase(extension, "jpg") || equalsIgnoringCase(extension, "jpeg")) {
        return Decoder::Jpeg;
    }
    return Decoder::None;
}

void fillWhite(Image& image) {
    if (image.empty()) {
        return;
    }
    std::uint8_t* const top = image.mutableRow(0);
    for (int y = 0; y < image.height(); ++y) {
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
    Image image;
    try {
        image = decoder_->coversEveryPixel() ? Image::uninitialized(width(), height())
                                             : Image(width(), height());
    } catch (const std::bad_alloc&) {
        const std::string shown = displayPath(path_);
        throw CodecError("Out of memory: no room for the " + std::to_string(width()) + " x " +
                             std::to_string(height()) + " pixels of \"" + shown + "\"",
                         shown);
    }
    decodeInto(image);
    return image;
}

Picture loadPicture(const std::string& path) {
    switch (decoderFor(path)) {
        case Decoder::Bmp:
            return Picture(std::make_unique<BmpReader>(InputFile(path)), path);
        case Decoder::Jpeg:
            return Picture(std::make_unique<JpegReader>(InputFile(path)), path);
        case Decoder::None:
            break;
    }
    const std::string shown = displayPath(path);
    throw InvalidPicture("\"" + shown + "\" is not a picture Lumivex can read: only .bmp, .jpg " +
                             "and .jpeg files are",
                         shown);
}

Image readImage(const std::string& path) {
    return loadPicture(path).decode();
}

}  // namespace lumivex
