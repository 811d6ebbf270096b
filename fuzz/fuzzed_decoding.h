#pragma once

#include <cstddef>
#include <cstdint>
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

// Decodes what `decoder` read the header of into a fresh image, twice, as a decoder may be asked
// again after success or failure. A CodecError is a clean answer; anything else reaches libFuzzer.
inline void decodeTwice(PictureDecoder& decoder) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(decoder.width()) * static_cast<std::uint64_t>(decoder.height());
    if (pixels > kMaxReaderPixels) {
        return;
    }
    Image image(decoder.width(), decoder.height());
    for (int pass = 0; pass < 2; ++pass) {
        try {
            decoder.decodeInto(image);
        } catch (const CodecError&) {
        }
    }
}

}  // namespace lumivex::fuzzing
