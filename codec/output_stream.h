#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace lumivex {

// Pictures written to an open stream (standard output, a pipe) rather than to a named file.

// The "Cannot write to the output stream" CodecError for the error number of a failed write.
[[noreturn]] void failStreamWrite(int errorNumber);

// Writes `bytes` to `stream` through its buffer; throws the CodecError above on failure. A
// writer hands it its pieces and ends with flushStream.
void writeToStream(std::FILE* stream, std::span<const std::uint8_t> bytes);

// Flushes `stream`; throws the CodecError above on failure.
void flushStream(std::FILE* stream);

}  // namespace lumivex
