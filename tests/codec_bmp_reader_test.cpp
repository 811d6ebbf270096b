/*
 * Checks how BMP files are loaded and decoded, using files built in memory so that each header
 * field and pixel byte can be damaged at will. A test fills in a BmpFile, bytes() serialises it,
 * saved() writes it to the scratch folder, and the result is either loaded alone, when the load is
 * expected to fail, or passed through decoded() to compare pixels. Load failures are told apart by
 * exception type and message: InvalidPicture for some wrong headers, CodecError with "Stream read
 * error" for data that ends too soon.
 */
#include "codec/bmp_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/picture.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::pixelAt;
using testing::Rgb;
using testing::ScratchFolder;
using testing::uniformImage;
using testing::writeBytes;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// A BMP file with a 40-byte header, built field by field.
struct BmpFile {
    // The defaults describe a 1 x 1, 8-bit, uncompressed picture. Tests name only the fields they
    // change, in declaration order, as designated initializers require.
    int width = 1;
    int height = 1;
    int bits = 8;
    // 0 is uncompressed, 1 is RLE8, 2 is RLE4 and 3 is bit fields.
    std::uint32_t compression = 0;
    int planes = 1;
    std::vector<Rgb> palette = {};
    std::vector<std::uint32_t> masks = {};  // after the header, for bit fields
    // Written as given: the caller supplies the bottom-up row order and the padding of each row to
    // a multiple of 4 bytes.
    Bytes pixels = {};

    // Nothing is checked against the width, height or depth, which is what lets a test produce
    // inconsistent files.
    Bytes bytes() const {
        Bytes out;
        // BMP numbers are little-endian, so the low byte goes first; put32 likewise sends its low
        // half first, and 40 becomes 28 00 00 00 in hex.
        auto put16 = [&out](std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        auto put32 = [&](std::uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        // Pixels start after the 14-byte file header, the 40-byte header, the masks and the colour
        // table: 62 with two colours, 66 with three masks.
        const std::uint32_t offset =
            static_cast<std::uint32_t>(54 + 4 * masks.size() + 4 * palette.size());
        // This assignment replaces the whole content of out, so it has to come before the first
        // put.
        out = {'B', 'M'};
        put32(offset + static_cast<std::uint32_t>(pixels.size()));
        put32(0);
        put32(offset);
        put32(40);
        put32(static_cast<std::uint32_t>(width));
        put32(static_cast<std::uint32_t>(height));
        put16(static_cast<std::uint32_t>(planes));
        put16(static_cast<std::uint32_t>(bits));
        put32(compression);
        put32(static_cast<std::uint32_t>(pixels.size()));
        put32(0);
        put32(0);
        put32(static_cast<std::uint32_t>(palette.size()));
        put32(0);
        for (std::uint32_t mask : masks) {
            put32(mask);
        }
        // Colour table entries are stored blue, green, red and a zero byte.
        for (const Rgb& c : palette) {
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green),
                        static_cast<std::uint8_t>(c.red), 0});
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

class BmpReaderTest : public ::testing::Test {
  protected:
    // Every call overwrites the same file, so a path returned earlier then names the new content.
    std::string saved(const Bytes& bytes) {
        const std::string path = folder_.file("picture.bmp");
        writeBytes(path, bytes);
        return path;
    }

    // The picture decoded into a white image, as the preview does.
    Image decoded(const Bytes& bytes) {
        Picture picture = loadPicture(saved(bytes));
        // Starting from white makes pixels that the decoder never writes visible in the result.
        Image image = uniformImage(picture.width(), picture.height(), kWhite);
        picture.decodeInto(image);
        return image;
    }

    ScratchFolder folder_;
};

std::vector<Rgb> rowOf(const Image& image, int y) {
    std::vector<Rgb> row;
    for (int x = 0; x < image.width(); ++x) {
        row.push_back(pixelAt(image, x, y));
    }
    return row;
}

TEST_F(BmpReaderTest, ZeroByteFileIsAnEmptyPicture) {
    const Picture picture = loadPicture(saved({}));
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
    EXPECT_EQ(readImage(saved({})), Image());
}

TEST_F(BmpReaderTest, FilesEndingInsideHeadersOrColourTableAreStreamReadErrors) {
    const Bytes whole =
        BmpFile{.width = 1, .height = 1, .palette = {kRed, kBlue}, .pixels = {1, 0, 0, 0}}.bytes();
    // Parentheses matter here: braces would make a two-byte vector instead of 13 bytes of 'G'.
    Bytes notBmp(13, 'G');
    // The whole file has 66 bytes. The cuts fall inside the 14-byte file header (1 and 13), inside
    // the second header (20) and inside the second colour entry (60). The wrong signature in
    // notBmp still counts as a stream read error because the file is shorter than a file header.
    for (const Bytes& bytes :
         {Bytes(whole.begin(), whole.begin() + 1), Bytes(whole.begin(), whole.begin() + 13), notBmp,
          Bytes(whole.begin(), whole.begin() + 20), Bytes(whole.begin(), whole.begin() + 54 + 6)}) {
        SCOPED_TRACE(bytes.size());
        try {
            loadPicture(saved(bytes));
            ADD_FAILURE() << "loaded";
        } catch (const InvalidPicture& error) {
            ADD_FAILURE() << "invalid picture: " << error.what();
        } catch (const CodecError& error) {
            EXPECT_STREQ(error.what(), "Stream read error");
        }
    }
}

// The window shows only "Stream read error"; the detail says what is wrong, for the tool.
TEST_F(BmpReaderTest, StreamReadErrorsSayWhereTheFileEnds) {
    const Bytes whole =
        BmpFile{.width = 1, .height = 1, .palette = {kRed, kBlue}, .pixels = {1, 0, 0, 0}}.bytes();
    BmpFile cutRows{.width = 2, .height = 2, .bits = 24};
    cutRows.pixels.assign(10, 0);  // two rows need 8 + 6 bytes
    struct Case {
        Bytes bytes;
        std::string detail;
    };
    const Case cases[] = {
        {Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "is not a BMP file: it does not start with \"BM\""},
        {Bytes(whole.begin(), whole.begin() + 9),
         "ends after 9 of the 14 bytes of its file header"},
        {Bytes(whole.begin(), whole.begin() + 20),
         "ends after 20 bytes, where at least 54 are needed"},
        {cutRows.bytes(), "ends after 10 of 14 bytes of pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        try {
            loadPicture(saved(c.bytes));
            ADD_FAILURE() << "loaded";
        } catch (const CodecError& error) {
            EXPECT_STREQ(error.what(), "Stream read error");
            EXPECT_EQ(error.detail(), c.detail);
        }
    }
}

TEST_F(BmpReaderTest, WrongSignatureOrPlaneCountIsAnInvalidPicture) {
    // At 16 bytes this is longer than a file header, so its wrong signature gives InvalidPicture,
    // unlike the shorter non-BMP files above.
    const Bytes jpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};
    const Bytes twoPlanes = BmpFile{.planes = 2, .palette = {kRed}, .pixels = {0, 0, 0, 0}}.bytes();
    for (const Bytes& bytes : {jpegStart, twoPlanes}) {
        EXPECT_THROW(loadPicture(saved(bytes)), InvalidPicture);
    }
}

TEST_F(BmpReaderTest, UncompressedDataMustFitTheFileExceptTheLastRowsPadding) {
    // 2 x 2 at 24 bits, rows of 6 bytes padded to 8: red at the bottom, black on top.
    const Bytes rows = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    BmpFile file{.width = 2, .height = 2, .bits = 24};
    // Dropping the last row's two padding bytes leaves 14 bytes, which is still enough; one byte
    // less cuts into the last pixel.
    file.pixels.assign(rows.begin(), rows.end() - 2);
    const Image image = decoded(file.bytes());
    EXPECT_EQ(rowOf(image, 0), (std::vector<Rgb>{kBlack, kBlack}));
    EXPECT_EQ(rowOf(image, 1), (std::vector<Rgb>{kRed, kRed}));

    file.pixels.pop_back();
    try {
        loadPicture(saved(file.bytes()));
        ADD_FAILURE() << "a cut-off picture loaded";
    } catch (const CodecError& error) {
        EXPECT_STREQ(error.what(), "Stream read error");
    }
}

TEST_F(BmpReaderTest, AHeaderTooLargeForMemoryFailsAtOnce) {
    // 3,000,000 x 2,000,000 pixels declared in a file of 24 kB.
    try {
        loadPicture(LUMIVEX_TESTDATA_DIR "/bmpsuite/b/reallybig.bmp");
        ADD_FAILURE() << "loaded";
    } catch (const InvalidPicture& error) {
        ADD_FAILURE() << "invalid picture: " << error.what();
    } catch (const CodecError& error) {
        // rfind with position 0 tests for a prefix. The file is also far too short for its size,
        // so this pins that the memory failure is the one reported.
        EXPECT_EQ(std::string(error.what()).rfind("Out of memory", 0), 0u) << error.what();
    }
}

TEST_F(BmpReaderTest, RunLengthDataTooShortForThePictureSizeFails) {
    BmpFile file{.width = 20000, .height = 20000, .compression = 1, .palette = {kRed}};
    file.pixels = {0, 1};  // end of bitmap
    // Only loadPicture is called, so the refusal has to come before a target of 400 million pixels
    // is allocated.
    try {
        loadPicture(saved(file.bytes()));
        ADD_FAILURE() << "loaded";
    } catch (const CodecError& error) {
        EXPECT_STREQ(error.what(), "Stream read error");
    }
}

// A small picture may skip its whole area: it costs little, so its short data is no reason
// to refuse it.
TEST_F(BmpReaderTest, SmallRunLengthPictureWithOnlyAnEndOfBitmapLoads) {
    BmpFile file{.width = 300, .height = 200, .compression = 1, .palette = {kRed}};
    file.pixels = {0, 1};
    EXPECT_EQ(decoded(file.bytes()), uniformImage(300, 200, kWhite));
}

// The decisions for damaged data, on 4 x 3 pictures decoded into white: runs are cut at the
// row's end (never wrapped), pixels that the data skips or never reaches keep the target's
// white, and indices past the colour table are black.
TEST_F(BmpReaderTest, RunsAreCutSkipsKeepTheTargetAndUnknownIndicesAreBlack) {
    // White and black are left out of the colour table, so white can only mean an untouched pixel
    // and black only an unknown index.
    const std::vector<Rgb> palette = {kRed, kBlue};
    const Rgb R = kRed, B = kBlue, W = kWhite, K = kBlack;
    struct Case {
        const char* what;
        BmpFile file;
        std::vector<std::vector<Rgb>> rows;  // top to bottom
    };
    // Data rows run bottom to top. In the first case 4,0 fills the bottom row red, 0,0 ends it,
    // 6,1 is cut to four blues, and 1,0 then starts past the row's end and draws nothing. In the
    // second, 0,2,1,1 moves one right and one up, and 0,3 copies indices 1, 7 and 0, followed by a
    // padding byte. In the RLE4 case, 5,0x01 alternates indices 0 and 1, cut to four pixels.
    const std::vector<Case> cases = {
        {"RLE8 run past the row, a run at its end, end of bitmap",
         {.width = 4,
          .height = 3,
          .compression = 1,
          .palette = palette,
          .pixels = {4, 0, 0, 0, 6, 1, 1, 0, 0, 1}},
         {{W, W, W, W}, {B, B, B, B}, {R, R, R, R}}},
        {"RLE8 delta, absolute run with index past the table, end of bitmap",
         {.width = 4,
          .height = 3,
          .compression = 1,
          .palette = palette,
          .pixels = {0, 2, 1, 1, 0, 3, 1, 7, 0, 0, 0, 1}},
         {{W, W, W, W}, {W, B, K, R}, {W, W, W, W}}},
        {"RLE8 data cut off inside an absolute run",
         {.width = 4, .height = 3, .compression = 1, .palette = palette, .pixels = {0, 4, 1, 0}},
         {{W, W, W, W}, {W, W, W, W}, {B, R, W, W}}},
        {"RLE4 run of alternating indices past the row",
         {.width = 4,
          .height = 3,
          .bits = 4,
          .compression = 2,
          .palette = palette,
          .pixels = {5, 0x01, 0, 0, 3, 0x11, 0, 1}},
         {{W, W, W, W}, {B, B, B, W}, {R, B, R, B}}},
        {"8-bit index past the table",
         {.width = 4, .height = 1, .palette = palette, .pixels = {0, 1, 2, 255}},
         {{R, B, K, K}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = decoded(c.file.bytes());
        // A wrong height must stop the test here, since c.rows is indexed by the image's rows
        // below.
        ASSERT_EQ(image.height(), static_cast<int>(c.rows.size()));
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_EQ(rowOf(image, y), c.rows[y]) << "row " << y;
        }
    }
}

TEST_F(BmpReaderTest, NarrowBitFieldChannelsWidenByBitReplication) {
    // 5-5-5 pixels with red 0, 1, 16 and 31, green and blue 0; then 5-6-5 with green 1 and 63.
    BmpFile file555{.width = 4, .height = 1, .bits = 16};
    // Red sits in bits 10 to 14, so 1 is 0x0400, stored as 00 04. Five bits widen as v << 3 | v >>
    // 2: 16 gives 128 | 4 = 132, and 31 gives 248 | 7 = 255.
    file555.pixels = {0x00, 0x00, 0x00, 0x04, 0x00, 0x40, 0x00, 0x7C};
    EXPECT_EQ(rowOf(decoded(file555.bytes()), 0),
              (std::vector<Rgb>{{0, 0, 0}, {8, 0, 0}, {132, 0, 0}, {255, 0, 0}}));

    BmpFile file565{
        .width = 2, .height = 1, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
    // Green sits in bits 5 to 10, so 1 is 0x0020 and 63 is 0x07E0. Six bits widen as v << 2 | v >>
    // 4, giving 4 and 255.
    file565.pixels = {0x20, 0x00, 0xE0, 0x07};
    EXPECT_EQ(rowOf(decoded(file565.bytes()), 0), (std::vector<Rgb>{{0, 4, 0}, {0, 255, 0}}));
}

}  // namespace
}  // namespace lumivex
