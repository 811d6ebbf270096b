/*
 * Refuses a picture whose declared data exceeds both a fixed free allowance and the most its file
 * could unpack to at the given ratio.
 */
#include "codec/unpacked_size_bound.h"

#include <limits>

#include "codec/codec_error.h"

namespace lumivex {

void checkUnpackedSizeFitsFile(std::uint64_t unpackedBytes, std::uint64_t fileBytes,
                               std::uint64_t maxRatio, const char* format,
                               const std::string& path) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    // maxRatio must not be 0, as it divides here. The capacity stops at the largest value instead
    // of wrapping: 1000 bytes at ratio 64 give 64000.
    const std::uint64_t capacity =
        fileBytes > kLargest / maxRatio ? kLargest : fileBytes * maxRatio;
    if (unpackedBytes <= kFreeUnpackedBytes || unpackedBytes <= capacity) {
        return;
    }
    const std::string shown = displayPath(path);
    throw CodecError("\"" + shown + "\" is too short for the " + format +
                         " picture it declares: " + std::to_string(unpackedBytes) +
                         " bytes of picture data cannot come from " + std::to_string(fileBytes) +
                         " bytes of file",
                     shown);
}

}  // namespace lumivex
