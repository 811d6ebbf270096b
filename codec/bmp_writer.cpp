/*
 * Turns an image into the bytes of an uncompressed 24-bit BMP and hands them piece by piece to a
 * callback, so the file and stream versions of writeBmp share one encoder. Both ask fitsBmp first,
 * because emitBmp narrows its sizes to 32 bits without checking them. The headers go out first,
 * then the rows from the last to the first, each followed by its padding.
 */
#include "codec/bmp_writer.h"

#include <array>
#include <cstdint>
#include <limits>

#include "codec/codec_error.h"
#include "codec/output_stream.h"
#include "codec/replacing_file.h"

namespace lumivex {

namespace {

constexpr std::uint32_t kHeadersBytes = 14 + 40;
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 pixels an inch

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12, whatever the machine's byte order.
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Hands `write` the bytes of `image` as a BMP file; nothing for an empty image. The size must
// have passed fitsBmp.
template <typename Write>
void emitBmp(const Image& image, Write&& write) {
    if (image.empty()) {
        return;
    }
    // Rounds up to a multiple of 4: a row of 9 bytes takes 12, so 3 bytes of padding follow it.
    const std::uint64_t stride = (image.rowBytes() + 3) / 4 * 4;
    const std::uint64_t pixelBytes = stride * image.height();
    // Fields not set below stay zero, among them the compression, where zero means uncompressed.
    std::array<std::uint8_t, kHeadersBytes> headers{};
    headers[0] = 'B';
    headers[1] = 'M';
    put32(&headers[2], kHeadersBytes + static_cast<std::uint32_t>(pixelBytes));
    put32(&headers[10], kHeadersBytes);
    put32(&headers[14], 40);
    put32(&headers[18], static_cast<std::uint32_t>(image.width()));
    put32(&headers[22], static_cast<std::uint32_t>(image.height()));  // positive: bottom-up
    put16(&headers[26], 1);                                           // planes
    put16(&headers[28], 24);                                          // bits a pixel
    put32(&headers[34], static_cast<std::uint32_t>(pixelBytes));
    put32(&headers[38], kPixelsPerMetre);
    put32(&headers[42], kPixelsPerMetre);
    write(std::span<const std::uint8_t>(headers));
    const std::array<std::uint8_t, 3> padding{};
    const std::size_t paddingBytes = stride - image.rowBytes();
    for (int y = image.height() - 1; y >= 0; --y) {
        write(std::span(image.row(y), image.rowBytes()));
        write(std::span(padding).first(paddingBytes));
    }
}

bool fitsBmp(const Image& image) {
    // Must give the same size as emitBmp; in 64 bits a total over the limit is seen instead of
    // wrapping.
    const std::uint64_t stride = (image.rowBytes() + 3) / 4 * 4;
    const std::uint64_t pixelBytes = image.empty() ? 0 : stride * image.height();
    return kHeadersBytes + pixelBytes <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

void writeBmp(const Image& image, const std::string& path) {
    if (!fitsBmp(image)) {
        const std::string shown = displayPath(path);
        throw CodecError("Cannot write \"" + shown + "\": a BMP file holds at most 4 GiB", shown);
    }
    ReplacingFile file(path);
    emitBmp(image, [&](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    file.commit();
}

void writeBmp(const Image& image, std::FILE* stream) {
    if (!fitsBmp(image)) {
        throw CodecError("Cannot write the picture as BMP: a BMP file holds at most 4 GiB");
    }
    emitBmp(image, [&](std::span<const std::uint8_t> bytes) { writeToStream(stream, bytes); });
    flushStream(stream);
}

}  // namespace lumivex
