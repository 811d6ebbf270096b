/*
 * Tests JPEG loading from file to pixels, mostly through loadPicture and readImage. Files come
 * from libjpeg in memory or from writeJpeg, are sometimes damaged or given extra segments, and are
 * saved in a scratch folder before being read back. The results are held against djpeg's output,
 * computed colours, libjpeg's error numbers and warnings, or the metadata put in. Loading and
 * decoding are separate steps, and several tests depend on which of them fails.
 */
#include "codec/jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

#include "codec/codec_error.h"
#include "codec/jpeg_writer.h"
#include "codec/picture.h"
#include "tests/codec_scratch_folder.h"
#include "tests/jpeg_in_memory.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::pixelAt;
using testing::randomImage;
using testing::Rgb;
using testing::ScratchFolder;
using testing::uniformImage;
using testing::writeBytes;

// A smooth picture with some noise, so that every DCT path has work to do.
Image testPicture(int width, int height) {
    Image image = randomImage(width, height, 7, 16);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (int x = 0; x < width; ++x) {
            // At 45 x 31 the sums fit a byte: at most 63 + 4 * 44 = 239 here and 63 + 5 * 30 = 213
            // below. At 64 x 48 they can pass 255 near the right and bottom edges, where the cast
            // wraps them.
            row[3 * x] = static_cast<std::uint8_t>(row[3 * x] / 4 + 4 * x);
            row[3 * x + 2] = static_cast<std::uint8_t>(row[3 * x + 2] / 4 + 5 * y);
        }
    }
    return image;
}

// A JPEG of `components` samples a pixel, each pixel's samples given by `sample(x, y, c)`;
// libjpeg's defaults for the colour space, with or without an Adobe marker.
template <typename Sample>
Bytes encodedJpeg(int width, int height, int components, J_COLOR_SPACE space, Sample sample,
                  bool adobeMarker = false, bool progressive = false) {
    return testing::jpegInMemory(
        width, height, components, space,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 95, TRUE);
            // libjpeg turns this marker on by itself for CMYK, so a plain CMYK file needs it set
            // to FALSE explicitly.
            info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
            if (progressive) {
                jpeg_simple_progression(&info);
            }
        },
        sample);
}

class JpegReaderTest : public ::testing::Test {
  protected:
    // A second save under the same name replaces the first file, so tests that need several files
    // at once pass names of their own.
    std::string saved(const Bytes& bytes, const std::string& name = "picture.jpg") {
        const std::string path = folder_.file(name);
        writeBytes(path, bytes);
        return path;
    }

    ScratchFolder folder_;
};

bool haveDjpeg() {
    // The shell's "command -v" exits with 0 only when it finds the program; its output is
    // discarded.
    return std::system("command -v djpeg >/dev/null 2>&1") == 0;
}

TEST_F(JpegReaderTest, ColourAndGrayFilesDecodeExactlyAsDjpeg) {
    if (!haveDjpeg()) {
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    }
    const Image colour = testPicture(45, 31);
    const auto colourSample = [&colour](int x, int y, int c) {
        // Rows hold blue, green, red while libjpeg asks for red first. For x = 1, c = 0 reads
        // index 5, the red byte, and c = 2 reads index 3, the blue one.
        return colour.row(y)[3 * x + 2 - c];  // red, green, blue
    };
    const auto graySample = [&colour](int x, int y, int) { return colour.row(y)[3 * x + 1]; };
    writeJpeg(colour, folder_.file("baseline.jpg"));
    saved(encodedJpeg(45, 31, 3, JCS_RGB, colourSample, false, true), "progressive.jpg");
    saved(encodedJpeg(45, 31, 1, JCS_GRAYSCALE, graySample), "gray.jpg");
    struct Case {
        const char* name;
        const char* djpegOptions;
    };
    // The gray file is expected to come out reduced to 236 colours with Floyd-Steinberg dithering,
    // not with its full range of grays, so djpeg is told to do the same.
    for (const Case& c : {Case{"baseline.jpg", ""}, Case{"progressive.jpg", ""},
                          Case{"gray.jpg", "-colors 236 -dither fs"}}) {
        SCOPED_TRACE(c.name);
        const std::string input = folder_.file(c.name);
        const std::string oracle = input + ".bmp";
        // The comparison is exact, and another DCT method could round some samples differently,
        // hence the float option. The quotes keep a path with spaces in one piece.
        const std::string command = std::string("djpeg -dct float ") + c.djpegOptions +
                                    " -bmp -outfile '" + oracle + "' '" + input + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readImage(input), readImage(oracle));
    }
}

TEST_F(JpegReaderTest, CmykFilesConvertToRgbWithAdobeInksInverted) {
    // Inks C, M, Y, K = 51, 102, 153, 64 show as R = (255 - C) (255 - K) / 255 and so on.
    const int inks[] = {51, 102, 153, 64};
    // Red is 204 * 191 / 255 = 152.8, green 153 * 191 / 255 = 114.6 and blue 102 * 191 / 255 =
    // 76.4, each rounded.
    const Rgb expected{153, 115, 76};
    for (bool adobe : {false, true}) {
        SCOPED_TRACE(adobe ? "Adobe" : "plain");
        // The Adobe file stores 204, 153, 102, 191 for the same inks, so both rounds must end in
        // the same colour.
        const auto sample = [&](int, int, int c) { return adobe ? 255 - inks[c] : inks[c]; };
        const Image image = readImage(saved(encodedJpeg(16, 16, 4, JCS_CMYK, sample, adobe)));
        const Rgb got = pixelAt(image, 8, 8);
        // Lossy coding and rounding may move a sample slightly, so a difference of 2 is allowed.
        EXPECT_NEAR(got.red, expected.red, 2);
        EXPECT_NEAR(got.green, expected.green, 2);
        EXPECT_NEAR(got.blue, expected.blue, 2);
    }
}

TEST_F(JpegReaderTest, ZeroByteFileLoadsEmptyAndFailsToDecode) {
    // Loading an empty file does not throw: it reports 0 x 0, and the error comes only from
    // decodeInto.
    Picture picture = loadPicture(saved({}));
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
    Image image;
    try {
        picture.decodeInto(image);
        ADD_FAILURE() << "decoded";
    } catch (const InvalidPicture& error) {
        ADD_FAILURE() << "invalid picture: " << error.what();
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY));
    }
}

// A file whose header reads but whose scan needs a quantisation table that is missing.
TEST_F(JpegReaderTest, DecodingFailureLeavesTheTargetWhite) {
    Bytes bytes = encodedJpeg(8, 8, 1, JCS_GRAYSCALE, [](int, int, int) { return 0; });
    // The walk starts after the two-byte start marker. A segment's length counts its own two bytes
    // but not the marker's, so a table segment of length 67 takes 69 bytes in the file.
    for (std::size_t i = 2; i + 4 < bytes.size();) {
        const std::size_t length = static_cast<std::size_t>(bytes[i + 2] << 8 | bytes[i + 3]);
        if (bytes[i + 1] == 0xDB) {  // DQT
            // A gray picture uses a single quantisation table, so removing the first one found is
            // enough and the walk can stop.
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                        bytes.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            break;
        }
        i += 2 + length;
    }
    Picture picture = loadPicture(saved(bytes));
    ASSERT_EQ(picture.width(), 8);
    // The target starts in a colour other than white, so the last check can tell a target that was
    // cleared from one left untouched.
    Image image = uniformImage(8, 8, {1, 2, 3});
    try {
        picture.decodeInto(image);
        ADD_FAILURE() << "decoded";
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(), "JPEG error #" + std::to_string(JERR_NO_QUANT_TABLE));
    }
    EXPECT_EQ(image, uniformImage(8, 8, {255, 255, 255}));
}

// The window shows what could be decoded; the decoder tells its caller what libjpeg said.
TEST_F(JpegReaderTest, DamageThatLibjpegGoesOnAfterDecodesAndLeavesItsWarning) {
    const std::string path = folder_.file("whole.jpg");
    writeJpeg(testPicture(64, 48), path);
    const Bytes bytes = testing::readBytes(path);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* warning;
    };
    const Case cases[] = {
        {"whole", bytes, ""},
        {"cut short",
         Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
         "Premature end of JPEG file"},
        {"a flipped bit", testing::withFlippedStuffing(bytes), "Corrupt JPEG data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = loadPicture(saved(c.bytes));
        const Image image = picture.decode();
        EXPECT_EQ(image.width(), 64);
        // rfind from position 0 matches only at the start, because libjpeg may add details after
        // "Corrupt JPEG data". An empty expected warning matches everything, so the next check
        // also requires both to be empty or both not.
        EXPECT_EQ(picture.warning().rfind(c.warning, 0), 0u) << picture.warning();
        EXPECT_EQ(picture.warning().empty(), std::string(c.warning).empty()) << picture.warning();
    }
}

TEST_F(JpegReaderTest, KeepsTheExifOrientationAndTheIccProfile) {
    // The samples reach at most 15 * 9 + 7 + 2 = 144, so none wraps in a byte.
    const Bytes plain =
        encodedJpeg(16, 8, 3, JCS_RGB, [](int x, int y, int c) { return x * 9 + y + c; });
    // Little-endian Exif: one entry, Orientation (0x0112) SHORT 1 = 6, after an XMP segment.
    const Bytes exif = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                        0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 0};
    const Bytes profile = {'p', 'r', 'o', 'f', 'i', 'l', 'e', 1, 2, 3};
    // The identifier with its closing zero is followed by the chunk's number and the number of
    // chunks, here 1 of 1. Only the bytes after these belong to the profile.
    Bytes icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    icc.insert(icc.end(), profile.begin(), profile.end());
    // XMP and Exif share the APP1 marker 0xE1. With XMP first, a reader that looked only at the
    // first such segment would miss the orientation.
    Picture picture =
        loadPicture(saved(testing::withSegments(plain, {{0xE1, xmp}, {0xE1, exif}, {0xE2, icc}})));
    const Image image = picture.decode();
    // The pixels equal those of the file without segments, so decode() reports the orientation but
    // does not turn the picture.
    EXPECT_EQ(image, readImage(saved(plain, "plain.jpg")));
    EXPECT_EQ(picture.metadata().orientation, 6);
    EXPECT_EQ(picture.metadata().iccProfile, profile);
    EXPECT_EQ(picture.warning(), "");

    // A profile chunk numbered 0 of 1 is malformed: left out, and no damage to the picture.
    const Bytes badIcc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 0, 1, 'x'};
    Picture badProfile =
        loadPicture(saved(testing::withSegments(plain, {{0xE2, badIcc}}), "bad.jpg"));
    EXPECT_EQ(badProfile.decode(), image);
    EXPECT_TRUE(badProfile.metadata().iccProfile.empty());
    EXPECT_EQ(badProfile.warning(), "");

    // Without either segment the orientation is 1, the Exif value for an upright picture, and the
    // profile is empty.
    Picture bare = loadPicture(saved(plain, "bare.jpg"));
    bare.decode();
    EXPECT_EQ(bare.metadata().orientation, 1);
    EXPECT_TRUE(bare.metadata().iccProfile.empty());
}

}  // namespace
}  // namespace lumivex
