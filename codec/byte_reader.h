#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/input_file.h"

namespace lumivex {

// Reads an InputFile front to back through a buffer, little-endian. Every read is checked against
// the file's size: asking for bytes past its end throws the "Stream read error" CodecError
// (its detail saying how many bytes the file has and how many were needed), so a
// decoder can size nothing by a header field without asking remaining() first.
class ByteReader {
  public:
    explicit ByteReader(InputFile& file);

    std::uint64_t size() const { return file_.size(); }
    std::uint64_t position() const { return bufferStart_ + cursor_; }
    std::uint64_t remaining() const { return size() - position(); }

    std::uint8_t u8() {
        if (cursor_ == filled_) {
            refill(1);
        }
        return buffer_[cursor_++];
    }
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // Fills `bytes` completely; large reads go straight from the file into `bytes`.
    void read(std::span<std::uint8_t> bytes);
    void skip(std::uint64_t count) { seek(position() + count); }
    void seek(std::uint64_t position);

  private:
    // Makes at least `needed` bytes available at cursor_, or throws.
    void refill(std::size_t needed);
    // A read that would need the file to hold `needed` bytes.
    [[noreturn]] void failPastEnd(std::uint64_t needed) const;

    InputFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t cursor_ = 0;
    std::size_t filled_ = 0;
    bool streamAtBufferEnd_ = true;  // the stream's position is bufferStart_ + filled_
};

}  // namespace lumivex
