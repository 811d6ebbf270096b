#pragma once

namespace lumivex {

// The JPEG quality Save As and the tool write at, on libjpeg's scale of 1 to 100.
constexpr int kJpegQuality = 88;

// zlib's effort level for PNG files (1 to 9); png_writer.cpp gives the measurements behind it.
constexpr int kPngCompression = 6;

// What a user of the tool may choose about encoding; everything else is the writers' own.
struct EncoderSettings {
    int jpegQuality = kJpegQuality;
    int pngCompression = kPngCompression;
};

}  // namespace lumivex
