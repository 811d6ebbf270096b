#pragma once

#include <string>
#include <string_view>

#include "codec/codec_error.h"
#include "codec/picture_formats.h"
#include "core/image.h"

namespace lumivex::cli {

// "-" as INPUT is standard input, as OUTPUT standard output.
constexpr std::string_view kStandardStream = "-";

// The picture of `input`: a file read in the format of its extension, or standard input in the
// format of its first bytes. Throws CodecError naming the file ("standard input" for "-").
Image readInput(const std::string& input);

// Writes `image` to the file `output`, replacing it whole or not at all, or to standard output,
// on up to `threads` threads.
void writeOutput(const Image& image, const std::string& output, PictureFormat format,
                 unsigned threads = 1);

// A failure as one line: the file's name first unless the message already names it.
std::string describe(const CodecError& error);

}  // namespace lumivex::cli
