#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "codec/codec_error.h"

namespace lumivex {

// Writing a picture to a stream that is already open (standard output, say) instead of to a
// file that replaces another: the bytes go out as they come, so a failure may leave part of a
// picture behind. Failures are the CodecError "Cannot write the output stream. R".
CodecError outputStreamError(int errorNumber);

// Writes all of `bytes` to `stream`, or throws.
void writeToStream(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Flushes `stream` and throws when any write to it failed.
void finishStream(std::FILE* stream);

}  // namespace lumivex
