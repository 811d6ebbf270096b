#pragma once

#include <string>
#include <string_view>

#include "codec/codec_error.h"
#include "codec/picture_formats.h"
#include "codec/picture_metadata.h"
#include "core/image.h"

namespace lumivex::cli {

// "-" as INPUT is standard input, as OUTPUT standard output.
constexpr std::string_view kStandardStream = "-";

// A picture read from INPUT and what it carries to OUTPUT.
struct InputPicture {
    Image image;
    PictureMetadata metadata;
};

// The picture of `input`: a file read in the format of its extension, or standard input in the
// format of its first bytes. Throws CodecError naming the file ("standard input" for "-"), also
// for what the window would show: a picture whose decoder warned (a JPEG file cut short) and a
// picture without pixels. With `autoOrient`, the pixels are turned upright as the picture's
// orientation asks, and the orientation becomes 1.
InputPicture readInput(const std::string& input, bool autoOrient = false);

// Writes `image` to the file `output`, replacing it whole or not at all, or to standard output,
// with `metadata` where the format holds it, on up to `threads` threads, encoded as `encoder`
// says.
void writeOutput(const Image& image, const std::string& output, PictureFormat format,
                 const PictureMetadata& metadata = {}, unsigned threads = 1,
                 const EncoderSettings& encoder = {});

// A failure as one line: the file's name first unless the message already names it.
std::string describe(const CodecError& error);

}  // namespace lumivex::cli
