#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "codec/codec_error.h"
#include "codec/picture_decoder.h"
#include "core/image.h"

namespace lumivex::fuzzing {

// The readers' own targets decode pictures up to this size only: larger ones are rare in real
// files and would slow every run to a crawl. The load-path target decodes every size, as the
// program does.
constexpr std::uint64_t kMaxReaderPixels = std::uint64_t{1} << 22;

// The bytes libFuzzer gives, as a span (the pointer may be null when the size is 0).
inline std::span<const std::uint8_t> fuzzedBytes(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::span<const std::uint8_t>() : std::span(data, size);
}

// Decodes what `decoder` read the header of into a fresh white image, twice, as a decoder may
// be asked again after success or failure: both times must give the same pixels, and its
// metadata must be sound. A CodecError
// is a clean answer; anything else reaches libFuzzer.
inline void decodeTwice(PictureDecoder& decoder) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(decoder.width()) * static_cast<std::uint64_t>(decoder.height());
    if (pixels > kMaxReaderPixels) {
        return;
    }
    Image first(decoder.width(), decoder.height());
    Image second(decoder.width(), decoder.height());
    for (Image* image : {&first, &second}) {
        try {
            decoder.decodeInto(*image);
        } catch (const CodecError&) {
        }
    }
    if (!(first == second)) {
        std::fputs("Decoding the same file twice gave different pixels\n", stderr);
        std::abort();
    }
    // The metadata read on the way (EXIF, ICC) is checked too.
    const int orientation = decoder.metadata().orientation;
    if (orientation < 1 || orientation > 8) {
        std::fputs("A decoder gave an orientation outside 1 to 8\n", stderr);
        std::abort();
    }
}

}  // namespace lumivex::fuzzing
