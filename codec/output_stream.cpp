/*
 * Writes bytes to a C stream and turns a failure into a CodecError built from errno.
 */
#include "codec/output_stream.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "codec/codec_error.h"

namespace lumivex {

void failStreamWrite(int errorNumber) {
    throw CodecError(std::string("Cannot write to the output stream. ") +
                     std::strerror(errorNumber != 0 ? errorNumber : EIO));
}

void writeToStream(std::FILE* stream, std::span<const std::uint8_t> bytes) {
    // Cleared first so that an older error is not reported; a failure that sets none becomes EIO
    // in failStreamWrite.
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        failStreamWrite(errno);
    }
}

void flushStream(std::FILE* stream) {
    errno = 0;
    // ferror also catches an earlier failed write that this flush alone might not report.
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        failStreamWrite(errno);
    }
}

}  // namespace lumivex
