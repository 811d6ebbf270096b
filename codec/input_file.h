#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace lumivex {

// A file opened for reading, with its size as it was when opened. Closes the file when destroyed.
class InputFile {
  public:
    // Throws the "Cannot open file" CodecError when the file cannot be opened or is not a regular
    // file (a folder, a pipe, a device).
    explicit InputFile(std::string path);
    // Bytes in memory read as if they were the file `name`, which only names them in messages;
    // `bytes` must outlive the InputFile. For feeding the readers without a file system.
    static InputFile fromBytes(std::span<const std::uint8_t> bytes, std::string name);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

    // Back to the first byte, for a reader that goes over the file once more.
    void rewind();

  private:
    InputFile() = default;

    std::string path_;
    std::FILE* stream_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace lumivex
