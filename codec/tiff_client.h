#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

// libtiff over Lumivex's own streams, with its messages kept instead of printed: the first
// error of a handle becomes the reason of the CodecError that follows, warnings are dropped.
// Each handle has its own messages, so that files may be read on several threads at once.

struct TiffMessages {
    std::string firstError;
};

// Bytes written to memory, for a TIFF bound for a stream that cannot seek back.
struct TiffMemorySink {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};

// An open libtiff handle, closed with its owner.
class TiffHandle {
  public:
    // Reads the TIFF in `stream` of `size` bytes, named `name` in libtiff's messages. Null
    // tiff() when libtiff cannot read its header; messages() says why.
    static TiffHandle reading(std::FILE* stream, std::uint64_t size, const std::string& name);
    // Writes a new TIFF to `stream`, which must be able to seek (a regular file).
    static TiffHandle writing(std::FILE* stream, const std::string& name);
    // Writes a new TIFF into `sink`.
    static TiffHandle writing(TiffMemorySink& sink, const std::string& name);

    ~TiffHandle();
    TiffHandle(TiffHandle&& other) noexcept;
    TiffHandle& operator=(TiffHandle&&) = delete;
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    TIFF* tiff() const { return tiff_; }
    const TiffMessages& messages() const { return *messages_; }

    // Writes what is pending and closes the file; false when libtiff fails.
    bool close();

    // What libtiff's callbacks read from or write to.
    struct Source;

  private:
    TiffHandle();

    TIFF* tiff_ = nullptr;
    std::unique_ptr<TiffMessages> messages_;
    std::unique_ptr<Source> source_;
};

}  // namespace lumivex
