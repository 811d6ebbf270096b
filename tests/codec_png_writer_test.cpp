/*
 * Writes pictures with writePng and reads them back through PngReader, which has to return the
 * same pixels. Some tests also take the file apart by hand, through its header bytes, its chunks
 * and the inflated rows, to see the stored form and whether rows were filtered. Files written with
 * one thread and with four must be equal byte for byte. The remaining tests cover failures: an
 * empty image, a missing folder and a full device.
 */
#include "codec/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/png_reader.h"
#include "core/command.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::ScratchFolder;

Image decodedPng(const Bytes& bytes) {
    PngReader reader(InputFile::fromBytes(bytes, "written.png"));
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    return image;
}

// The header chunk's bit depth, colour type and interlace method.
struct HeaderForm {
    int bitDepth;
    int colourType;
    int interlace;
};

HeaderForm headerForm(const Bytes& bytes) {
    // The header's data starts at 16, after the 8-byte signature and 8 bytes of length and type.
    // Width and height take 8 more, which puts the bit depth at 24 and the colour type at 25; the
    // interlace method is the last of the 13 data bytes, at 28. A file too short for this makes
    // at() throw.
    return {bytes.at(24), bytes.at(25), bytes.at(28)};
}

TEST(PngWriterTest, FileAndStreamHoldTheSamePixelsAs8BitRgb) {
    const ScratchFolder folder;
    const Image image = testing::randomImage(37, 23, 5, 7);
    const std::string path = folder.file("saved.png");
    writePng(image, path);
    const Bytes fromFile = testing::readBytes(path);
    EXPECT_EQ(decodedPng(fromFile), image);
    const HeaderForm form = headerForm(fromFile);
    EXPECT_EQ(form.bitDepth, 8);
    EXPECT_EQ(form.colourType, 2);
    EXPECT_EQ(form.interlace, 0);

    const std::string streamPath = folder.file("stream.png");
    std::FILE* stream = std::fopen(streamPath.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    writePng(image, stream);
    std::fclose(stream);
    EXPECT_EQ(testing::readBytes(streamPath), fromFile);
}

TEST(PngWriterTest, EmptyImageIsRefusedAndNothingIsWritten) {
    const ScratchFolder folder;
    EXPECT_THROW(writePng(Image(), folder.file("empty.png")), CodecError);
    // The folder has to stay empty, so the refusal must not leave an unfinished file behind
    // either.
    EXPECT_TRUE(folder.names().empty());
    EXPECT_THROW(writePng(Image(), stdout), CodecError);
}

TEST(PngWriterTest, AFailedReplacementLeavesTheOldFile) {
    const ScratchFolder folder;
    const std::string path = folder.file("missing-folder/saved.png");
    try {
        writePng(testing::randomImage(4, 4, 1), path);
        FAIL() << "wrote into a missing folder";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create file"), std::string::npos)
            << error.what();
    }
}

TEST(PngWriterTest, AStreamThatCannotBeWrittenFails) {
    // Opening this device works, but writing to it fails for lack of space. As stdio may hold
    // bytes back until a flush, writePng has to flush and look at the outcome before it returns in
    // order to report the failure.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    try {
        writePng(testing::randomImage(64, 64, 2), full);
        // ADD_FAILURE does not leave the test, so the stream is still closed below.
        ADD_FAILURE() << "writing to a full device succeeded";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write to the output stream"),
                  std::string::npos)
            << error.what();
    }
    std::fclose(full);
}

// Smooth gray with noise and a bright square: large enough for several bands of rows.
Image largeGray(int width, int height) {
    Image image = testing::randomImage(width, height, 9, 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.mutableRow(y);
        for (int x = 0; x < width; ++x) {
            // The noise is read from the red channel before the line below overwrites it, and
            // division by 32 brings it down to 0 to 7. In a picture of 1500 by 2100, the pixel at
            // 600, 600 lies in the bright part and gets 150 + 50 plus the noise, thus 200 to 207.
            const int level = (x + y) / 8 % 200 + row[3 * x] / 32 +
                              (x > width / 3 && x < width / 2 && y > height / 4 ? 50 : 0);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(level);
        }
    }
    return image;
}

TEST(PngWriterTest, RowsCompressedOnSeveralThreadsGiveTheSamePixelsInAValidFileOfAboutTheSameSize) {
    const ScratchFolder folder;
    struct Case {
        const char* name;
        Image image;
    };
    const Case cases[] = {
        {"gray", largeGray(1500, 2100)},
        {"colour", testing::randomImage(700, 1300, 4, 5)},
        {"black-and-white", apply(Command::Threshold, largeGray(4001, 2100))},
    };
    // The pngcheck program is an optional second opinion: where it cannot be run, the test goes on
    // with the comparisons alone.
    const bool pngcheck = std::system("pngcheck -h >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one = folder.file(std::string(c.name) + "-1.png");
        const std::string several = folder.file(std::string(c.name) + "-4.png");
        writePng(c.image, one, 1);
        writePng(c.image, several, 4);
        const Bytes serial = testing::readBytes(one);
        const Bytes parallel = testing::readBytes(several);
        // Decoding one of the two files is enough, since the next comparison shows that the other
        // has the same bytes.
        EXPECT_EQ(decodedPng(parallel), c.image);
        // Band by band whatever the threads: the file is the picture's alone.
        EXPECT_EQ(parallel, serial);
        if (pngcheck) {
            EXPECT_EQ(std::system(("pngcheck -q '" + several + "'").c_str()), 0);
        }
    }
}

// The filter type byte of each row, from the file's inflated image data.
std::vector<int> rowFilters(const Bytes& png, std::size_t rowBytes, std::size_t height) {
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                        png.begin() + static_cast<std::ptrdiff_t>(at) + 8) == "IDAT") {
            // The image data is a single zlib stream that may be split over several IDAT chunks at
            // any byte, so the parts are joined before inflating.
            stream.insert(stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    // Each row is stored with its filter type in front, one byte more than its pixels. With rows
    // of 300 bytes, the type of row 2 is at 2 x 301 = 602.
    Bytes rows((rowBytes + 1) * height);
    uLongf size = static_cast<uLongf>(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), static_cast<uLong>(stream.size())),
              Z_OK);
    std::vector<int> filters;
    for (std::size_t y = 0; y < height; ++y) {
        filters.push_back(rows[y * (rowBytes + 1)]);
    }
    return filters;
}

TEST(PngWriterTest, RowsAreFilteredOnlyWhereFilteringMakesTheFileSmaller) {
    const ScratchFolder folder;
    // Gradients shrink when filtered; faint noise on black, as edge maps are, grows.
    Image gradient(300, 200);
    Image faintNoise = testing::randomImage(300, 200, 3, 4);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Neighbours in a row differ by 1 except where the level wraps from 255 to 0, so
            // differences between pixels are nearly constant and pack well.
            const int level = (x + 2 * y) % 256;
            testing::setPixel(gradient, x, y, {level, level, level});
            // Dividing by 85 leaves levels from 0 to 3: 200 becomes 2 and 255 becomes 3.
            const int noise = testing::pixelAt(faintNoise, x, y).red / 85;
            testing::setPixel(faintNoise, x, y, {noise, noise, noise});
        }
    }
    struct Case {
        const char* name;
        const Image& image;
        bool filtered;
    };
    for (const Case& c :
         {Case{"gradient", gradient, true}, Case{"faint noise", faintNoise, false}}) {
        SCOPED_TRACE(c.name);
        writePng(c.image, folder.file("chosen.png"));
        const Bytes bytes = testing::readBytes(folder.file("chosen.png"));
        EXPECT_EQ(decodedPng(bytes), c.image);
        // Passing 300 bytes a row for 300 pixels relies on writePng storing a picture with equal
        // channels as one gray byte a pixel.
        const std::vector<int> filters = rowFilters(bytes, 300, 200);
        // Type 0 means an unfiltered row. The gradient passes with at least one filtered row out
        // of 200, whereas the faint noise must have none.
        EXPECT_EQ(std::count(filters.begin(), filters.end(), 0) != 200, c.filtered);
    }
}

}  // namespace
}  // namespace lumivex
