#include "codec/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "codec/codec_error.h"

namespace lumivex {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    // Non-blocking, so that a pipe that has the name of a picture cannot hang the reader.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw cannotOpenError(path_, errno);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        throw cannotOpenError(path_, error);
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        throw S_ISDIR(status.st_mode) ? cannotOpenError(path_, EISDIR)
                                      : cannotOpenError(path_, "Not a regular file");
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    stream_ = fdopen(fd, "rb");
    if (stream_ == nullptr) {
        const int error = errno;
        close(fd);
        throw cannotOpenError(path_, error);
    }
}

InputFile InputFile::fromBytes(std::span<const std::uint8_t> bytes, std::string name) {
    InputFile file;
    file.path_ = std::move(name);
    // Opened for reading only, so fmemopen never writes through the pointer. An empty span may
    // have no pointer at all, which fmemopen would take as a request for a buffer of its own.
    static std::uint8_t noBytes = 0;
    std::uint8_t* data = bytes.empty() ? &noBytes : const_cast<std::uint8_t*>(bytes.data());
    file.stream_ = fmemopen(data, bytes.size(), "rb");
    if (file.stream_ == nullptr) {
        throw cannotOpenError(file.path_, errno);
    }
    file.size_ = bytes.size();
    return file;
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
