// BMP reader.
//
// Accepted: the 12-byte OS/2 1.x core header; the OS/2 2.x header (16 to 39 or 64 bytes); the
// Windows information header of 40 bytes or more (V4 and V5 included); 1, 2, 4, 8, 16, 24 and 32
// bits a pixel; uncompressed, BI_BITFIELDS and BI_ALPHABITFIELDS (16 and 32 bits), RLE8 and RLE4;
// rows bottom-up or (uncompressed only) top-down. A file of zero bytes is an empty 0 x 0 picture.
//
// Failures, in the order they are checked:
// - fewer than 14 bytes, or a file that ends inside its headers or colour table:
//   "Stream read error";
// - no "BM", a plane count other than 1, or a form not listed above: InvalidPicture;
// - a 24-bit image of more bytes than pictureMemoryBound(): out of memory, before anything is
//   allocated;
// - uncompressed pixel data that does not fit in the file: "Stream read error", also before any
//   allocation. Only the last row's padding may be missing.
// - RLE data of fewer bytes than one per kMaxRlePixelsPerByte pixels, for a picture of more
//   than kFreeRlePixels pixels: "Stream read error", as such a file cannot justify its
//   picture's size. Smaller pictures load whatever their data, as they cost little.
//
// Damaged data that still decodes:
// - RLE data that ends early or stops with an end-of-bitmap code leaves the pixels it did not
//   reach untouched (white in a new image); so do delta and end-of-line skips. RLE cannot be
//   checked against the file size before decoding, and a cut-off RLE picture is still useful.
// - An RLE run or absolute sequence longer than the rest of its row is cut at the row's end;
//   the following code continues on the same row. Codes that reach past the last row end
//   the decoding.
// - Palette indices past the file's colour table are black.
// - Bit-field channels of fewer than 8 bits widen by bit replication (5-bit v becomes
//   v << 3 | v >> 2), so 0 stays 0 and the largest value becomes 255; channels wider than
//   8 bits keep their top 8 bits; an absent channel is 0. The alpha channel is ignored, and
//   a 32-bit pixel's fourth byte is dropped.
#include "codec/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/codec_error.h"
#include "codec/little_endian.h"
#include "codec/memory_bound.h"
#include "core/byte_size.h"

namespace lumivex {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kOs2HeaderBytes = 64;
constexpr std::size_t kLongestKnownHeader = 124;  // BITMAPV5HEADER

// RLE8 fills at most 255 pixels with two bytes; a real encoder rarely does better than about
// 127 pixels a byte even for a flat picture. A little more headroom is left for skipped areas.
constexpr std::uint64_t kMaxRlePixelsPerByte = 1024;
// A 24-bit image of this many pixels takes 48 MiB and a fraction of a second to fill.
constexpr std::uint64_t kFreeRlePixels = std::uint64_t{1} << 24;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// The 8-bit value of a `bits`-wide channel value v: v's bits repeated from the top down.
std::uint8_t replicate(std::uint32_t v, int bits) {
    std::uint32_t result = 0;
    for (int shift = 8 - bits; shift > -bits; shift -= bits) {
        result |= shift >= 0 ? v << shift : v >> -shift;
    }
    return static_cast<std::uint8_t>(result);
}

BmpReader::Channel makeChannel(std::uint32_t mask) {
    BmpReader::Channel channel;
    channel.mask = mask;
    if (mask == 0) {
        return channel;
    }
    channel.shift = std::countr_zero(mask);
    const int bits = std::bit_width(mask >> channel.shift);
    channel.dropBits = std::max(0, bits - 8);
    const int kept = bits - channel.dropBits;
    for (std::uint32_t v = 0; v < (1u << kept); ++v) {
        channel.widened[v] = replicate(v, kept);
    }
    return channel;
}

std::uint8_t channelValue(const BmpReader::Channel& channel, std::uint32_t pixel) {
    return channel.widened[((pixel & channel.mask) >> channel.shift) >> channel.dropBits];
}

}  // namespace

BmpReader::BmpReader(InputFile file) : PictureReader(std::move(file), "BmpReader"), reader_(file_) {
    if (file_.size() != 0) {
        readHeaders();
    }
}

void BmpReader::invalid(const std::string& reason) const {
    throw InvalidPicture(
        "\"" + displayPath(file_.path()) + "\" is not a BMP picture Lumivex can read: " + reason,
        displayPath(file_.path()));
}

// The fields of the information header that the reader uses.
struct BmpReader::InfoHeader {
    std::uint32_t bytes = 0;  // the header's own size
    bool core = false;        // the OS/2 1.x header, whose fields are 16 bits wide
    std::int64_t width = 0;
    std::int64_t height = 0;  // without the sign that marks top-down rows
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    // The header's bytes; the fields a shorter header lacks read as zero.
    std::array<std::uint8_t, kLongestKnownHeader> raw{};
};

void BmpReader::readHeaders() {
    const std::uint32_t dataOffset = readFileHeader();
    const InfoHeader header = readInfoHeader();
    const std::uint64_t tableStart =
        kFileHeaderBytes + std::uint64_t{header.bytes} + readEncoding(header);
    const std::uint64_t tableEnd = readPalette(header, tableStart, dataOffset);
    // An offset that points into the headers is taken as missing.
    pixelOffset_ = dataOffset >= tableStart ? dataOffset : tableEnd;

    admitSize(static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height));
    if (width() != 0 && height() != 0) {
        rowStride_ = (rowBits() + 31) / 32 * 4;
        checkDataFits();
    }
}

std::uint32_t BmpReader::readFileHeader() {
    std::array<std::uint8_t, kFileHeaderBytes> fileHeader{};
    if (file_.size() < kFileHeaderBytes) {
        // Too short for any BMP file: the window's text stays, the detail tells which case.
        const auto present = static_cast<std::size_t>(file_.size());
        reader_.read(std::span(fileHeader).first(present));
        const bool bm = fileHeader[0] == 'B' && (present < 2 || fileHeader[1] == 'M');
        throw streamReadError(
            file_.path(), bm ? "ends after " + std::to_string(present) + " of the " +
                                   std::to_string(kFileHeaderBytes) + " bytes of its file header"
                             : std::string("is not a BMP file: it does not start with \"BM\""));
    }
    reader_.read(fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        invalid("it does not start with \"BM\"");
    }
    return littleEndian32(&fileHeader[10]);
}

BmpReader::InfoHeader BmpReader::readInfoHeader() {
    InfoHeader header;
    header.bytes = reader_.u32();
    header.core = header.bytes == kCoreHeaderBytes;
    if (!header.core && header.bytes < 16) {
        invalid("its header size " + std::to_string(header.bytes) + " is unknown");
    }
    std::array<std::uint8_t, kLongestKnownHeader>& info = header.raw;
    reader_.read(std::span(info).subspan(4, std::min<std::size_t>(header.bytes, info.size()) - 4));
    reader_.seek(kFileHeaderBytes + std::uint64_t{header.bytes});

    int planes = 0;
    if (header.core) {
        header.width = littleEndian16(&info[4]);
        header.height = littleEndian16(&info[6]);
        planes = littleEndian16(&info[8]);
        bitsPerPixel_ = littleEndian16(&info[10]);
    } else {
        header.width = static_cast<std::int32_t>(littleEndian32(&info[4]));
        header.height = static_cast<std::int32_t>(littleEndian32(&info[8]));
        planes = littleEndian16(&info[12]);
        bitsPerPixel_ = littleEndian16(&info[14]);
        header.compression = littleEndian32(&info[16]);
        header.coloursUsed = littleEndian32(&info[32]);
    }
    if (planes != 1) {
        invalid("its plane count is " + std::to_string(planes) + ", not 1");
    }
    if (header.width < 0) {
        invalid("its width is negative");
    }
    topDown_ = header.height < 0;
    header.height = topDown_ ? -header.height : header.height;
    return header;
}

std::uint64_t BmpReader::readEncoding(const InfoHeader& header) {
    // OS/2 2.x reuses compression 3 and 4 for Huffman and RLE24, which are not supported.
    const bool os2 =
        !header.core && (header.bytes < kInfoHeaderBytes || header.bytes == kOs2HeaderBytes);
    const std::uint32_t compression = header.compression;
    const int bits = bitsPerPixel_;
    std::uint64_t maskBytesAfterHeader = 0;
    if (compression == kRgb) {
        switch (bits) {
            case 1:
            case 2:
            case 4:
            case 8:
                encoding_ = Encoding::Indexed;
                break;
            case 16:
                encoding_ = Encoding::BitFields16;
                channels_ = {makeChannel(0x001F), makeChannel(0x03E0), makeChannel(0x7C00)};
                break;
            case 24:
                encoding_ = Encoding::Bgr24;
                break;
            case 32:
                encoding_ = Encoding::BitFields32;
                channels_ = {makeChannel(0xFF), makeChannel(0xFF00), makeChannel(0xFF0000)};
                break;
            default:
                invalid("its pixels have " + std::to_string(bits) + " bits");
        }
    } else if (compression == kRle8 && bits == 8) {
        encoding_ = Encoding::Rle8;
    } else if (compression == kRle4 && bits == 4) {
        encoding_ = Encoding::Rle4;
    } else if ((compression == kBitFields || compression == kAlphaBitFields) && !os2 &&
               (bits == 16 || bits == 32)) {
        encoding_ = bits == 16 ? Encoding::BitFields16 : Encoding::BitFields32;
        // The masks follow a 40-byte header; longer headers hold them.
        const std::uint32_t maskCount = compression == kAlphaBitFields ? 4 : 3;
        std::array<std::uint32_t, 3> masks{};
        if (header.bytes >= kInfoHeaderBytes + 4 * maskCount) {
            masks = {littleEndian32(&header.raw[40]), littleEndian32(&header.raw[44]),
                     littleEndian32(&header.raw[48])};
        } else {
            masks = {reader_.u32(), reader_.u32(), reader_.u32()};
            maskBytesAfterHeader = 4 * maskCount;
        }
        channels_ = {makeChannel(masks[2]), makeChannel(masks[1]), makeChannel(masks[0])};
    } else {
        invalid("compression " + std::to_string(compression) + " of " + std::to_string(bits) +
                "-bit pixels is not supported");
    }
    if (isRunLength() && topDown_) {
        invalid("its run-length data is stored top-down");
    }
    return maskBytesAfterHeader;
}

std::uint64_t BmpReader::readPalette(const InfoHeader& header, std::uint64_t tableStart,
                                     std::uint32_t dataOffset) {
    const int bits = bitsPerPixel_;
    if (bits > 8) {
        return tableStart;
    }
    const std::uint64_t entryBytes = header.core ? 3 : 4;
    std::uint64_t entries = header.coloursUsed == 0
                                ? std::uint64_t{1} << bits
                                : std::min<std::uint64_t>(header.coloursUsed, 1u << bits);
    // A table cut short by the pixel data's offset has only the entries before it.
    if (dataOffset >= tableStart) {
        entries = std::min(entries, (dataOffset - tableStart) / entryBytes);
    }
    std::array<std::uint8_t, 256 * 4> table{};
    reader_.seek(tableStart);
    reader_.read(std::span(table).first(entries * entryBytes));
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = &table[i * entryBytes];
        palette_[i] = {entry[0], entry[1], entry[2]};
    }
    return tableStart + entries * entryBytes;
}

void BmpReader::checkDataFits() const {
    const std::uint64_t available = file_.size() > pixelOffset_ ? file_.size() - pixelOffset_ : 0;
    if (isRunLength()) {
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(width()) * static_cast<std::uint64_t>(height());
        if (available == 0 ||
            (pixels > kFreeRlePixels && pixels / kMaxRlePixelsPerByte > available)) {
            throw streamReadError(file_.path(), "holds " + std::to_string(available) +
                                                    " bytes of run-length data, too few for " +
                                                    std::to_string(width()) + " x " +
                                                    std::to_string(height()) + " pixels");
        }
        return;
    }
    const std::uint64_t needed =
        rowStride_ * static_cast<std::uint64_t>(height() - 1) + (rowBits() + 7) / 8;
    if (needed > available) {
        throw streamReadError(file_.path(), "ends after " + std::to_string(available) + " of " +
                                                std::to_string(needed) + " bytes of pixels");
    }
}

void BmpReader::decodePixels(Image& target) {
    if (target.empty()) {
        return;
    }
    reader_.seek(pixelOffset_);
    if (isRunLength()) {
        decodeRunLength(target);
    } else {
        decodeRows(target);
    }
}

void BmpReader::decodeRows(Image& target) {
    const std::size_t usedBytes = (static_cast<std::size_t>(width()) * bitsPerPixel_ + 7) / 8;
    const std::uint64_t padding = rowStride_ - usedBytes;
    std::vector<std::uint8_t> stored(encoding_ == Encoding::Bgr24 ? 0 : usedBytes);
    std::uint8_t* const top = target.mutableRow(0);
    for (int i = 0; i < height(); ++i) {
        std::uint8_t* out = top + (topDown_ ? i : height() - 1 - i) * target.stride();
        if (encoding_ == Encoding::Bgr24) {
            reader_.read(std::span(out, usedBytes));
        } else {
            reader_.read(stored);
            convertRow(stored.data(), out);
        }
        if (i + 1 < height()) {
            reader_.skip(padding);
        }
    }
}

void BmpReader::convertRow(const std::uint8_t* in, std::uint8_t* out) const {
    const std::ptrdiff_t width = this->width();
    switch (encoding_) {
        case Encoding::Indexed: {
            if (bitsPerPixel_ == 8) {
                for (std::ptrdiff_t x = 0; x < width; ++x) {
                    std::memcpy(out + pixelBytes(x), palette_[in[x]].data(), 3);
                }
                break;
            }
            const int bits = bitsPerPixel_;
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (std::ptrdiff_t x = 0; x < width; ++x) {
                const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
                const Bgr& colour = palette_[(in[x / perByte] >> shift) & mask];
                std::memcpy(out + pixelBytes(x), colour.data(), 3);
            }
            break;
        }
        case Encoding::BitFields16:
            for (std::ptrdiff_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = littleEndian16(in + bytesOf(x, 2));
                std::uint8_t* bgr = out + pixelBytes(x);
                bgr[0] = channelValue(channels_[0], pixel);
                bgr[1] = channelValue(channels_[1], pixel);
                bgr[2] = channelValue(channels_[2], pixel);
            }
            break;
        case Encoding::BitFields32:
            if (channels_[0].mask == 0xFF && channels_[1].mask == 0xFF00 &&
                channels_[2].mask == 0xFF0000) {
                for (std::ptrdiff_t x = 0; x < width; ++x) {
                    std::memcpy(out + pixelBytes(x), in + bytesOf(x, 4), 3);
                }
                break;
            }
            for (std::ptrdiff_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = littleEndian32(in + bytesOf(x, 4));
                std::uint8_t* bgr = out + pixelBytes(x);
                bgr[0] = channelValue(channels_[0], pixel);
                bgr[1] = channelValue(channels_[1], pixel);
                bgr[2] = channelValue(channels_[2], pixel);
            }
            break;
        case Encoding::Bgr24:
        case Encoding::Rle8:
        case Encoding::Rle4:
            break;
    }
}

namespace {

// Where run-length codes put their pixels: column x of stored row y, counted from the bottom.
class RunLengthCanvas {
  public:
    RunLengthCanvas(Image& target, const std::array<std::array<std::uint8_t, 3>, 256>& palette)
        : top_(target.mutableRow(0)),
          stride_(target.stride()),
          width_(target.width()),
          height_(target.height()),
          palette_(palette),
          row_(top_ + (height_ - 1) * stride_) {}

    int x() const { return x_; }

    // Writes `count` pixels from x on, cut at the row's end; index(i) gives the i-th index.
    template <class Index>
    void put(int count, Index index) {
        const int written = std::min(width_ - x_, count);
        for (int i = 0; i < written; ++i) {
            std::memcpy(row_ + pixelBytes(x_ + i), palette_[index(i)].data(), 3);
        }
        x_ += written;
    }

    // Goes to column x (at most the row's end) of the row `rows` further up; false past the
    // last row.
    bool move(int x, int rows) {
        x_ = std::min(width_, x);
        y_ += rows;
        if (y_ >= height_) {
            return false;
        }
        row_ = top_ + (height_ - 1 - y_) * stride_;
        return true;
    }

  private:
    std::uint8_t* const top_;
    const std::ptrdiff_t stride_;
    const int width_;
    const int height_;
    const std::array<std::array<std::uint8_t, 3>, 256>& palette_;
    std::uint8_t* row_;
    int x_ = 0;
    int y_ = 0;
};

// The i-th of the 4-bit indices packed two a byte, high half first.
std::uint8_t nibble(const std::uint8_t* bytes, int i) {
    return i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
}

// An absolute sequence of `count` pixels, padded to an even number of bytes; false when the data
// ends inside it.
bool putAbsolute(ByteReader& reader, RunLengthCanvas& canvas, int count, bool rle4) {
    std::array<std::uint8_t, 255> stored{};
    const auto bytes = static_cast<std::size_t>(rle4 ? (count + 1) / 2 : count);
    const auto present =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes, reader.remaining()));
    reader.read(std::span(stored).first(present));
    if (rle4) {
        canvas.put(std::min<int>(count, static_cast<int>(2 * present)),
                   [&stored](int i) { return nibble(stored.data(), i); });
    } else {
        canvas.put(static_cast<int>(present), [&stored](int i) { return stored[i]; });
    }
    if (present < bytes || (bytes % 2 == 1 && reader.remaining() == 0)) {
        return false;
    }
    if (bytes % 2 == 1) {
        reader.skip(1);
    }
    return true;
}

}  // namespace

void BmpReader::decodeRunLength(Image& target) {
    const bool rle4 = encoding_ == Encoding::Rle4;
    RunLengthCanvas canvas(target, palette_);
    while (reader_.remaining() >= 2) {
        const int count = reader_.u8();
        const std::uint8_t value = reader_.u8();
        if (count != 0) {  // a run of `count` pixels, of one index or of two in turn
            const std::array<std::uint8_t, 2> pair{rle4 ? nibble(&value, 0) : value,
                                                   rle4 ? nibble(&value, 1) : value};
            canvas.put(count, [&pair](int i) { return pair[i % 2]; });
            continue;
        }
        bool more = true;
        if (value == 0) {  // end of line
            more = canvas.move(0, 1);
        } else if (value == 1) {  // end of bitmap
            more = false;
        } else if (value == 2) {  // delta
            if (reader_.remaining() < 2) {
                break;
            }
            const int dx = reader_.u8();
            const int dy = reader_.u8();
            more = canvas.move(canvas.x() + dx, dy);
        } else {
            more = putAbsolute(reader_, canvas, value, rle4);
        }
        if (!more) {
            break;
        }
    }
}

}  // namespace lumivex
