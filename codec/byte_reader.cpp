/*
 * Serves small reads from a 64 KiB buffer and large ones straight from the file. The unread bytes
 * lie between cursor_ and filled_, and refill is called when they run short. seek only moves the
 * cursor or drops the buffer, leaving the stream's own seek to the next read. Nothing else may
 * move the stream between calls, since that seek is skipped while streamAtBufferEnd_ is set.
 */
#include "codec/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "codec/codec_error.h"
#include "codec/little_endian.h"

namespace lumivex {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

ByteReader::ByteReader(InputFile& file) : file_(file), buffer_(kBufferSize) {
    file_.rewind();
}

std::uint16_t ByteReader::u16() {
    if (filled_ - cursor_ < 2) {
        refill(2);
    }
    // Taken after the refill, which moves the unread bytes to the buffer's start.
    const std::uint8_t* p = &buffer_[cursor_];
    cursor_ += 2;
    return littleEndian16(p);
}

std::uint32_t ByteReader::u32() {
    if (filled_ - cursor_ < 4) {
        refill(4);
    }
    const std::uint8_t* p = &buffer_[cursor_];
    cursor_ += 4;
    return littleEndian32(p);
}

void ByteReader::read(std::span<std::uint8_t> bytes) {
    // Checked before anything is copied, so a request past the end consumes nothing.
    if (bytes.size() > remaining()) {
        failPastEnd(position() + bytes.size());
    }
    const std::size_t buffered = std::min(bytes.size(), filled_ - cursor_);
    if (buffered != 0) {
        std::memcpy(bytes.data(), &buffer_[cursor_], buffered);
    }
    cursor_ += buffered;
    bytes = bytes.subspan(buffered);
    if (bytes.empty()) {
        return;
    }
    // With 1000 bytes buffered, a read of 100000 copies those and takes the other 99000 directly,
    // as they would not fit in the buffer.
    if (bytes.size() < buffer_.size()) {
        refill(bytes.size());
        std::memcpy(bytes.data(), &buffer_[cursor_], bytes.size());
        cursor_ += bytes.size();
        return;
    }
    // The buffer is used up: read straight into `bytes` and start an empty buffer after them.
    const std::uint64_t at = position();
    if (!streamAtBufferEnd_ && fseeko(file_.stream(), static_cast<off_t>(at), SEEK_SET) != 0) {
        throw streamReadError(file_.path());
    }
    // Cleared until the read succeeds, so that after a failed one the next read seeks again.
    streamAtBufferEnd_ = false;
    if (std::fread(bytes.data(), 1, bytes.size(), file_.stream()) != bytes.size()) {
        throw streamReadError(file_.path());
    }
    bufferStart_ = at + bytes.size();
    cursor_ = 0;
    filled_ = 0;
    streamAtBufferEnd_ = true;
}

void ByteReader::failPastEnd(std::uint64_t needed) const {
    throw streamReadError(file_.path(), "ends after " + std::to_string(size()) +
                                            " bytes, where at least " + std::to_string(needed) +
                                            " are needed");
}

void ByteReader::seek(std::uint64_t position) {
    if (position > size()) {
        failPastEnd(position);
    }
    // The buffer's end counts as inside, so reading on from there keeps the buffer's state and
    // needs no extra seek.
    if (position >= bufferStart_ && position <= bufferStart_ + filled_) {
        cursor_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    // Outside the buffer: forget it; the next read positions the stream.
    streamAtBufferEnd_ = false;
    bufferStart_ = position;
    cursor_ = 0;
    filled_ = 0;
}

// `needed` must not exceed the buffer's size; the callers ask for 1, 2 or 4 bytes, or for less
// than a full buffer.
void ByteReader::refill(std::size_t needed) {
    if (needed > remaining()) {
        failPastEnd(position() + needed);
    }
    // Keep the unread bytes and append to them.
    const std::size_t kept = filled_ - cursor_;
    std::memmove(buffer_.data(), &buffer_[cursor_], kept);
    bufferStart_ += cursor_;
    cursor_ = 0;
    filled_ = kept;
    if (!streamAtBufferEnd_) {
        if (fseeko(file_.stream(), static_cast<off_t>(bufferStart_ + filled_), SEEK_SET) != 0) {
            throw streamReadError(file_.path());
        }
        streamAtBufferEnd_ = true;
    }
    // remaining() still counts the kept bytes, hence the subtraction. With 2 bytes kept, at most
    // 65534 more are read.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size() - filled_, remaining() - kept));
    const std::size_t got = std::fread(&buffer_[filled_], 1, wanted, file_.stream());
    filled_ += got;
    if (filled_ < needed) {
        throw streamReadError(file_.path());
    }
}

}  // namespace lumivex
