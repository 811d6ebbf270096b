#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace lumivex {

// zlib's compression level (0 to 9) and strategy (Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...).
struct DeflateSettings {
    int level;
    int strategy;
};

// Makes rows [first, first + count) of the bytes to compress into `out` (count rows of the
// row length). It is called from several threads at once, for different rows; a row's bytes
// must not depend on the call that makes them.
using RowSource = std::function<void(std::size_t first, std::size_t count, std::uint8_t* out)>;

// Takes the compressed stream, in order, piece by piece.
using StreamSink = std::function<void(std::span<const std::uint8_t>)>;

// Compresses `rowCount` rows of `rowBytes` bytes as one zlib stream. Rows of one band are one
// ordinary stream. Rows of more are compressed band by band on up to `threads` threads, each
// band into deflate blocks ending with a full flush, its window primed with the 32 KiB before
// the band, and the blocks joined in order under one header and the combined Adler-32: the
// stream barely grows, every zlib reader takes it, and its bytes are the same whatever
// `threads` is. At most about two bands a thread are held at once. What `rows` or `sink`
// throws is thrown after every thread has stopped.
void deflateRows(std::size_t rowCount, std::size_t rowBytes, const RowSource& rows,
                 DeflateSettings settings, unsigned threads, const StreamSink& sink);

}  // namespace lumivex
