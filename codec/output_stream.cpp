#include "codec/output_stream.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace lumivex {

CodecError outputStreamError(int errorNumber) {
    return CodecError(std::string("Cannot write the output stream. ") +
                      std::strerror(errorNumber != 0 ? errorNumber : EIO));
}

void writeToStream(std::FILE* stream, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        throw outputStreamError(errno);
    }
}

void finishStream(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        throw outputStreamError(errno);
    }
}

}  // namespace lumivex
