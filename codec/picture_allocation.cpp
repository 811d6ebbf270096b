/*
 * Allocates a picture's image and turns std::bad_alloc and std::length_error alike into one
 * CodecError. Both handlers are empty on purpose: control falls through to the throw at the end,
 * which a successful allocation never reaches.
 */
#include "codec/picture_allocation.h"

#include <new>
#include <stdexcept>

#include "codec/codec_error.h"

namespace lumivex {

Image allocatePicture(int width, int height, const std::string& path, PictureFill fill) {
    try {
        return fill == PictureFill::White ? Image(width, height)
                                          : Image::uninitialized(width, height);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    const std::string shown = displayPath(path);
    throw CodecError("Out of memory: no room for the " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels of \"" + shown + "\"",
                     shown);
}

}  // namespace lumivex
