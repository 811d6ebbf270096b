/*
 * Writes small pictures as BMP and JPEG into a scratch folder, then checks the result from
 * outside: raw header and pixel bytes, the pixels or size that the reader gives back, the error
 * text and the permission bits. The layout tests pick little-endian fields out of the BMP bytes
 * and walk the JPEG markers by hand, so they don't depend on the project's own reader. The
 * remaining tests treat the target path as the subject: what was there before a write decides what
 * must be there after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/jpeg_writer.h"
#include "codec/picture.h"
#include "codec/save_format.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::randomImage;
using testing::readBytes;
using testing::ScratchFolder;
using testing::setPixel;
using testing::writeBytes;

// The top byte is widened before its shift because a byte promotes to signed int, where 0x80 << 24
// does not fit. The index is not checked, so four bytes must exist from the offset on.
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t le16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The mask drops the file type bits that st_mode also carries. The status starts zeroed, so a
// failed stat yields 0, which matches neither mode expected below.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(BmpWriterTest, ThreeByTwoImageIsSeventyEightBytesOfBottomUpPaddedRows) {
    // Pixels left unset are expected to be white, hence the runs of 255 below. A row takes 3 x 3 =
    // 9 bytes, padded to 12, so the file has 54 + 2 x 12 = 78 bytes.
    Image image(3, 2);
    setPixel(image, 0, 0, {1, 2, 3});     // top left
    setPixel(image, 2, 1, {10, 20, 30});  // bottom right
    ScratchFolder folder;
    writeBmp(image, folder.file("small.bmp"));
    const Bytes bytes = readBytes(folder.file("small.bmp"));
    // An assertion, since the fixed offsets and iterator ranges below would run past the end of a
    // shorter file.
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(bytes, 2), 78u);   // file size
    EXPECT_EQ(le32(bytes, 10), 54u);  // pixel data offset
    EXPECT_EQ(le32(bytes, 14), 40u);  // information header size
    EXPECT_EQ(le32(bytes, 18), 3u);
    EXPECT_EQ(le32(bytes, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(le16(bytes, 26), 1);   // planes
    EXPECT_EQ(le16(bytes, 28), 24);  // bits a pixel
    EXPECT_EQ(le32(bytes, 30), 0u);  // uncompressed
    EXPECT_EQ(le32(bytes, 46), 0u);  // no colour table
    // The first stored row is the image's last one, and its samples go blue, green, red: {10, 20,
    // 30} ends the row as 30, 20, 10 before three padding bytes.
    const Bytes bottom(bytes.begin() + 54, bytes.begin() + 66);
    const Bytes top(bytes.begin() + 66, bytes.end());
    EXPECT_EQ(bottom, (Bytes{255, 255, 255, 255, 255, 255, 30, 20, 10, 0, 0, 0}));
    EXPECT_EQ(top, (Bytes{3, 2, 1, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
}

TEST(WriterTest, RoundTripsKeepThePixelsOfBmpAndTheSizeOfJpeg) {
    ScratchFolder folder;
    // Rows of 22001 pixels (with padding) are longer than the reader's buffer and take its direct
    // path.
    for (int width : {1, 2, 3, 4, 5, 33, 22001}) {
        // Widths 1 to 4 need 1, 2, 3 and 0 padding bytes in turn.
        for (int height : {1, 2, 17}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const Image image = randomImage(width, height, static_cast<unsigned>(width * height));
            writeBmp(image, folder.file("round.bmp"));
            EXPECT_EQ(readImage(folder.file("round.bmp")), image);
            writeJpeg(image, folder.file("round.jpg"));
            const Image decoded = readImage(folder.file("round.jpg"));
            // JPEG is lossy, so the decoded pixels may differ from the random ones and just the
            // dimensions are compared.
            EXPECT_EQ(decoded.width(), width);
            EXPECT_EQ(decoded.height(), height);
        }
    }
}

TEST(JpegWriterTest, WritesABaselineFrame) {
    ScratchFolder folder;
    writeJpeg(randomImage(20, 10, 3), folder.file("frame.jpg"));
    const Bytes bytes = readBytes(folder.file("frame.jpg"));
    bool baseline = false;
    // The walk starts after the two-byte start marker. A segment's big-endian length counts itself
    // but not its marker, so a length of 17 moves on by 19 bytes. It stops at 0xDA, the start of
    // scan, because entropy-coded data follows that header.
    for (std::size_t i = 2; i + 4 < bytes.size() && bytes[i] == 0xFF && bytes[i + 1] != 0xDA;
         i += 2 + static_cast<std::size_t>(bytes[i + 2] << 8 | bytes[i + 3])) {
        baseline = baseline || bytes[i + 1] == 0xC0;  // SOF0
        EXPECT_NE(bytes[i + 1], 0xC2) << "progressive frame";
    }
    EXPECT_TRUE(baseline);
}

TEST(WriterTest, EmptyImageGivesAnEmptyFileInBothForms) {
    ScratchFolder folder;
    for (SaveFormat format : {SaveFormat::Bmp, SaveFormat::Jpeg}) {
        const std::string path = folder.file("empty");
        // Old content makes the test tell a truncated file from one that was never touched.
        writeBytes(path, {1, 2, 3});
        saveImage(Image(), path, format);
        EXPECT_EQ(readBytes(path), Bytes());
    }
}

// A failed write leaves the target as it was and no stray file beside it.
TEST(WriterTest, TargetsThatCannotBeCreatedAreRefusedWithTheSystemsReason) {
    ScratchFolder folder;
    const std::string readOnly = folder.file("read-only.bmp");
    writeBytes(readOnly, {1, 2, 3});
    chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(folder.file("folder.jpg"));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {folder.file("missing/picture.bmp"), "No such file or directory"},
        {readOnly, "Permission denied"},
        {folder.file("folder.jpg"), "Is a directory"},
    };
    // Taken after the fixtures exist, so that a leftover temporary file would show up as an extra
    // name.
    const std::vector<std::string> before = folder.names();
    for (const Case& c : cases) {
        // The format is passed explicitly, so each path is tried with both writers whatever its
        // extension says.
        for (SaveFormat format : {SaveFormat::Bmp, SaveFormat::Jpeg}) {
            SCOPED_TRACE(c.path);
            try {
                saveImage(randomImage(4, 4, 1), c.path, format);
                ADD_FAILURE() << "written";
            } catch (const CodecError& error) {
                EXPECT_EQ(error.what(), "Cannot create file \"" + c.path + "\". " + c.reason);
            }
        }
    }
    EXPECT_EQ(readBytes(readOnly), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.names(), before);
}

TEST(WriterTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirPermissions) {
    ScratchFolder folder;
    // The umask belongs to the whole process. Fixing it makes 0666 less 022 give 0644 on any
    // machine, and the last line restores it for later tests. The checks between are EXPECTs,
    // which do not return early and skip that.
    const mode_t mask = umask(022);
    writeBmp(Image(2, 2), folder.file("new.bmp"));
    EXPECT_EQ(modeOf(folder.file("new.bmp")), 0644u);
    writeBytes(folder.file("private.jpg"), {1});
    chmod(folder.file("private.jpg").c_str(), 0600);
    writeJpeg(Image(2, 2), folder.file("private.jpg"));
    EXPECT_EQ(modeOf(folder.file("private.jpg")), 0600u);
    umask(mask);
}

}  // namespace
}  // namespace lumivex
