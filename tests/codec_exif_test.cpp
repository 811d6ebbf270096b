/*
 * Checks exifOrientation against blocks built byte by byte, then against what the codec's own
 * writers produce. block() lays out a header and one directory in either byte order, and the case
 * table feeds its output, with a few raw arrays, to the reader. A second test cuts a good block at
 * each length, and the last sends orientations 1 to 8 through the writers and back.
 */
#include "codec/exif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block of one directory: the header in `order` ("II" or "MM"), the directory at `offset`,
// then `entries` as (tag, type, count, value) in that byte order.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // a SHORT value in the field's first two bytes
};

// A declaredCount of 0xFFFF means the true number of entries; another value is written as given,
// so a directory can claim 5000 entries and hold one.
Bytes block(const std::string& order, std::uint32_t offset, const std::vector<Entry>& entries,
            std::uint16_t declaredCount = 0xFFFF) {
    const bool big = order == "MM";
    Bytes out = {static_cast<std::uint8_t>(order[0]), static_cast<std::uint8_t>(order[1])};
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // For 42 in two bytes, "II" shifts by 0 then 8 and gives 2A 00; "MM" shifts by 8 then
            // 0 and gives 00 2A.
            const int shift = 8 * (big ? bytes - 1 - i : i);
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    put(42, 2);
    put(offset, 4);
    // The header takes 8 bytes, so offset 8 adds nothing and offset 40 adds 32 zeros. The max
    // keeps a smaller offset from cutting the header.
    out.resize(std::max<std::size_t>(out.size(), offset), 0);
    put(declaredCount == 0xFFFF ? static_cast<std::uint32_t>(entries.size()) : declaredCount, 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        // A SHORT sits at the start of the four-byte field. Written as four big-endian bytes, 6
        // would be 00 00 00 06 and its first two bytes would read as 0.
        if (e.type == 3) {
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    put(0, 4);
    return out;
}

constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

TEST(ExifTest, FindsTheOrientationInEitherByteOrderAndRefusesWhatIsNotOne) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<int> orientation;
    };
    const Entry width{0x0100, kLong, 1, 640};
    // The raw offset F0 FF FF FF is 0xFFFFFFF0, so adding 16 to it in 32 bits wraps to 0.
    const Case cases[] = {
        {"little-endian", block("II", 8, {{kOrientation, kShort, 1, 6}}), 6},
        {"big-endian", block("MM", 8, {{kOrientation, kShort, 1, 3}}), 3},
        {"after another entry", block("II", 8, {width, {kOrientation, kShort, 1, 8}}), 8},
        {"directory further on", block("MM", 40, {{kOrientation, kShort, 1, 5}}), 5},
        {"no orientation entry", block("II", 8, {width}), std::nullopt},
        {"orientation 0", block("II", 8, {{kOrientation, kShort, 1, 0}}), std::nullopt},
        {"orientation 9", block("II", 8, {{kOrientation, kShort, 1, 9}}), std::nullopt},
        {"a LONG orientation", block("II", 8, {{kOrientation, kLong, 1, 6}}), std::nullopt},
        {"two values", block("II", 8, {{kOrientation, kShort, 2, 6}}), std::nullopt},
        {"directory past the end", Bytes{'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF, 1, 0},
         std::nullopt},
        {"entry count past the end", block("II", 8, {width}, 5000), std::nullopt},
        {"wrong magic", Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exifOrientation(c.bytes), c.orientation);
    }
}

TEST(ExifTest, EveryCutOfABlockIsReadWithinItsBytes) {
    const Bytes whole = block("MM", 8, {{0x0100, kLong, 1, 640}, {kOrientation, kShort, 1, 7}});
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        // Each cut is a copy, not a view of the whole block, so the real bytes do not lie just
        // behind its end.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::optional<int> orientation = exifOrientation(cut);
        EXPECT_TRUE(!orientation || *orientation == 7);
    }
    EXPECT_EQ(exifOrientation(whole), 7);
}

TEST(ExifTest, WrittenBlocksAndApp1SegmentsReadBackForEveryOrientation) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        EXPECT_EQ(exifOrientation(exifBlockWithOrientation(orientation)), orientation);
        const Bytes app1 = jpegApp1WithOrientation(orientation);
        const auto inside = exifInJpegApp1(app1);
        ASSERT_TRUE(inside.has_value());
        EXPECT_EQ(exifOrientation(*inside), orientation);
    }
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'};
    EXPECT_FALSE(exifInJpegApp1(xmp).has_value());
    // One zero follows "Exif" here, where the identifier needs two.
    EXPECT_FALSE(exifInJpegApp1(Bytes{'E', 'x', 'i', 'f', 0}).has_value());
}

}  // namespace
}  // namespace lumivex
