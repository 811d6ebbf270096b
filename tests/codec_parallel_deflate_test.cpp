/*
 * Runs deflateRows from rows to a finished zlib stream and inflates the result to see that the
 * rows come back. A source callback fills in the rows asked for and a sink callback takes the
 * stream piece by piece, which compressed() joins for inflated() to unpack. The first test
 * compares one thread with several and with compress2; the second throws from either callback and
 * expects that exception in the caller.
 */
#include "codec/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace lumivex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of runs and noise, so that matches reach back across band ends.
Bytes madeRows(std::size_t rowCount, std::size_t rowBytes) {
    std::mt19937 random(11);
    Bytes bytes(rowCount * rowBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Noise and ramp alternate by blocks of 97 bytes, one block of noise in three: byte 50 is
        // noise from 0 to 7, while byte 100 lies in block 1 and is 100 % 251 = 100.
        bytes[i] = (i / 97) % 3 == 0 ? static_cast<std::uint8_t>(random() & 7)
                                     : static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

Bytes compressed(const Bytes& data, std::size_t rowBytes, unsigned threads) {
    Bytes stream;
    deflateRows(
        data.size() / rowBytes, rowBytes,
        [&](std::size_t first, std::size_t count, std::uint8_t* out) {
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(first * rowBytes),
                        count * rowBytes, out);
        },
        {6, Z_DEFAULT_STRATEGY}, threads,
        [&](std::span<const std::uint8_t> piece) {
            // The append has neither a lock nor a position, so the stream comes out right only if
            // the pieces arrive one at a time and in order.
            stream.insert(stream.end(), piece.begin(), piece.end());
        });
    return stream;
}

Bytes inflated(const Bytes& stream, std::size_t size) {
    // The spare byte lets a stream that unpacks to one byte too many show up as a wrong length,
    // and gives zlib a real buffer when size is 0.
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(length);
    return out;
}

TEST(ParallelDeflateTest, BandsJoinIntoOneStreamThatZlibInflatesToTheRowsAndBarelyGrows) {
    struct Case {
        const char* name;
        std::size_t rowCount;
        std::size_t rowBytes;
        unsigned threads;
    };
    const Case cases[] = {
        {"no rows", 0, 100, 4},
        {"one row", 1, 100, 4},
        {"one band", 100, 1000, 4},
        {"many bands", 5000, 1001, 4},
        {"more threads than bands", 3000, 1001, 15},
        {"rows longer than the window and than a band", 6, 1500007, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = madeRows(c.rowCount, c.rowBytes);
        const Bytes serial = compressed(data, c.rowBytes, 1);
        const Bytes parallel = compressed(data, c.rowBytes, c.threads);
        EXPECT_EQ(inflated(serial, data.size()), data);
        EXPECT_EQ(inflated(parallel, data.size()), data);
        // The bytes depend on the rows alone, not on the threads that compressed them, and the
        // bands' flushes barely grow the stream beyond zlib's own in one piece.
        EXPECT_EQ(serial, parallel);
        uLongf whole = compressBound(static_cast<uLong>(data.size()));
        Bytes plain(whole);
        ASSERT_EQ(compress2(plain.data(), &whole, data.data(), static_cast<uLong>(data.size()), 6),
                  Z_OK);
        // The fixed 64 bytes carry the small cases, where one percent rounds down to nothing.
        EXPECT_LE(parallel.size(), whole + whole / 100 + 64);
    }
}

TEST(ParallelDeflateTest, AFailingSourceOrSinkStopsEveryThreadAndIsThrown) {
    const std::size_t rowBytes = 1000;
    const std::size_t rowCount = 20000;
    const auto failingRows = [](std::size_t first, std::size_t count, std::uint8_t* out) {
        // Calls for the first rows succeed, so the failure comes with work already under way.
        if (first > 5000) {
            throw std::runtime_error("source");
        }
        std::fill_n(out, count * 1000, std::uint8_t{7});
    };
    const auto ignore = [](std::span<const std::uint8_t>) {};
    EXPECT_THROW(deflateRows(rowCount, rowBytes, failingRows, {6, Z_DEFAULT_STRATEGY}, 4, ignore),
                 std::runtime_error);
    int pieces = 0;
    const auto failingSink = [&](std::span<const std::uint8_t>) {
        // The stream has to reach the sink in at least three pieces for this to throw.
        if (++pieces == 3) {
            throw std::runtime_error("sink");
        }
    };
    const auto rows = [](std::size_t, std::size_t count, std::uint8_t* out) {
        std::fill_n(out, count * 1000, std::uint8_t{7});
    };
    EXPECT_THROW(deflateRows(rowCount, rowBytes, rows, {6, Z_DEFAULT_STRATEGY}, 4, failingSink),
                 std::runtime_error);
}

}  // namespace
}  // namespace lumivex
