#include "codec/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "codec/codec_error.h"

namespace lumivex {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    stream_ = std::fopen(path_.c_str(), "rb");
    if (stream_ == nullptr) {
        throw cannotOpenError(path_, errno);
    }
    struct stat status {};
    if (fstat(fileno(stream_), &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        std::fclose(stream_);
        throw cannotOpenError(path_, error);
    }
    // Devices and pipes report no size; they read as empty files.
    size_ = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

InputFile::~InputFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      stream_(std::exchange(other.stream_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

void InputFile::rewind() {
    std::clearerr(stream_);
    if (std::fseek(stream_, 0, SEEK_SET) != 0) {
        throw streamReadError(path_);
    }
}

}  // namespace lumivex
