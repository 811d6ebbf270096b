/*
 * Reads the orientation from a TIFF-shaped EXIF block and builds the smallest block that carries
 * one. Reading goes from the 8-byte header to the first directory and through its entries, with
 * BlockReader checking each offset and handling both byte orders; writing uses big-endian order
 * throughout. The two APP1 functions strip or add the prefix that JPEG puts before the block.
 */
#include "codec/exif.h"

#include <algorithm>
#include <array>

namespace lumivex {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
// Tag (2 bytes), type (2), count (4) and value (4).
constexpr std::size_t kEntryBytes = 12;
constexpr std::array<std::uint8_t, 6> kApp1Prefix = {'E', 'x', 'i', 'f', 0, 0};

// Reads the block in its own byte order; every read past the end gives none.
class BlockReader {
  public:
    BlockReader(std::span<const std::uint8_t> bytes, bool bigEndian)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<std::uint16_t> u16(std::size_t at) const {
        // Compares by subtraction because at + 2 could wrap around for a huge offset; the first
        // test keeps the subtraction from going below zero.
        if (at > bytes_.size() || bytes_.size() - at < 2) {
            return std::nullopt;
        }
        const std::uint8_t* p = &bytes_[at];
        // The bytes 01 12 give 0x0112 in big-endian order and 0x1201 in little-endian order.
        return static_cast<std::uint16_t>(bigEndian_ ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    }

    std::optional<std::uint32_t> u32(std::size_t at) const {
        const std::optional<std::uint16_t> first = u16(at);
        // Guards the addition itself, which would otherwise wrap to a small, valid-looking offset.
        const std::optional<std::uint16_t> second = at <= SIZE_MAX - 2 ? u16(at + 2) : std::nullopt;
        if (!first || !second) {
            return std::nullopt;
        }
        return bigEndian_ ? std::uint32_t{*first} << 16 | *second
                          : std::uint32_t{*second} << 16 | *first;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value));
}

}  // namespace

std::optional<int> exifOrientation(std::span<const std::uint8_t> block) {
    // The header takes 8 bytes: the byte-order mark, the number 42 and the directory's offset.
    if (block.size() < 8) {
        return std::nullopt;
    }
    const bool little = block[0] == 'I' && block[1] == 'I' && block[2] == 42 && block[3] == 0;
    const bool big = block[0] == 'M' && block[1] == 'M' && block[2] == 0 && block[3] == 42;
    if (!little && !big) {
        return std::nullopt;
    }
    const BlockReader reader(block, big);
    const std::optional<std::uint32_t> directory = reader.u32(4);
    const std::optional<std::uint16_t> entries = directory ? reader.u16(*directory) : std::nullopt;
    if (!entries) {
        return std::nullopt;
    }
    // Each entry is read through the checked getters, so a count past the block only ends early.
    for (std::size_t i = 0; i < *entries; ++i) {
        // The entries follow the directory's 2-byte count. With the directory at 8, the first is
        // at 10 and the second at 22.
        const std::size_t at = std::size_t{*directory} + 2 + i * kEntryBytes;
        const std::optional<std::uint16_t> tag = reader.u16(at);
        if (!tag) {
            return std::nullopt;
        }
        if (*tag != kOrientationTag) {
            continue;
        }
        const std::optional<std::uint16_t> type = reader.u16(at + 2);
        const std::optional<std::uint32_t> count = reader.u32(at + 4);
        const std::optional<std::uint16_t> value = reader.u16(at + 8);
        // The first Orientation entry decides: if it is malformed, the search ends without a
        // result. An empty type or count compares unequal to the number and so fails here too. A
        // single 16-bit value sits in the first half of the 4-byte field in either byte order,
        // hence the read at offset 8.
        if (type != kShortType || count != 1u || !value || *value < 1 || *value > 8) {
            return std::nullopt;
        }
        return *value;
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> exifInJpegApp1(std::span<const std::uint8_t> app1) {
    // The size is tested first because std::equal reads six bytes from app1 without checking.
    if (app1.size() < kApp1Prefix.size() ||
        !std::equal(kApp1Prefix.begin(), kApp1Prefix.end(), app1.begin())) {
        return std::nullopt;
    }
    // A view into the caller's bytes, not a copy, so they must outlive it.
    return app1.subspan(kApp1Prefix.size());
}

// The result has 26 bytes: 8 of header, 2 of entry count, 12 of the entry and 4 of the next
// directory's offset. The orientation is not checked here; exifOrientation reads back only 1 to 8.
std::vector<std::uint8_t> exifBlockWithOrientation(int orientation) {
    std::vector<std::uint8_t> block = {'M', 'M', 0, 42};
    put32(block, 8);  // the directory follows the header
    put16(block, 1);
    put16(block, kOrientationTag);
    put16(block, kShortType);
    put32(block, 1);
    put16(block, static_cast<std::uint16_t>(orientation));
    put16(block, 0);  // the value's unused half
    put32(block, 0);  // no further directory
    return block;
}

std::vector<std::uint8_t> jpegApp1WithOrientation(int orientation) {
    std::vector<std::uint8_t> app1(kApp1Prefix.begin(), kApp1Prefix.end());
    const std::vector<std::uint8_t> block = exifBlockWithOrientation(orientation);
    app1.insert(app1.end(), block.begin(), block.end());
    return app1;
}

}  // namespace lumivex
