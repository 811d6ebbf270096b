/*
 * Holds a reader to the size admitted from its header: a target or a re-read header with other
 * dimensions is refused by an exception.
 */
#include "codec/picture_reader.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "codec/codec_error.h"
#include "codec/memory_bound.h"

namespace lumivex {

PictureReader::PictureReader(InputFile file, const char* name)
    : file_(std::move(file)), name_(name) {}

void PictureReader::decodeInto(Image& target) {
    if (target.width() != width_ || target.height() != height_) {
        throw std::invalid_argument(std::string(name_) +
                                    "::decodeInto: the target has the wrong size");
    }
    decodePixels(target);
}

void PictureReader::admitSize(std::uint64_t width, std::uint64_t height) {
    // Runs before the fields change, so a refused size never reaches the narrowing casts.
    checkPictureFitsMemory(width, height, file_.path());
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

void PictureReader::requireAdmittedSize(std::uint64_t width, std::uint64_t height) const {
    // Widens the stored ints rather than narrowing the arguments, so a width of 2^32 + 5 cannot
    // pass for 5.
    if (width != static_cast<std::uint64_t>(width_) ||
        height != static_cast<std::uint64_t>(height_)) {
        throw streamReadError(file_.path());
    }
}

}  // namespace lumivex
