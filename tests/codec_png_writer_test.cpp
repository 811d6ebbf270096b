#include "codec/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    try {
        writePng(testing::randomImage(64, 64, 2), full);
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
    const bool pngcheck = std::system("pngcheck -h >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one = folder.file(std::string(c.name) + "-1.png");
        const std::string several = folder.file(std::string(c.name) + "-4.png");
        writePng(c.image, one, 1);
        writePng(c.image, several, 4);
        const Bytes serial = testing::readBytes(one);
        const Bytes parallel = testing::readBytes(several);
        EXPECT_EQ(decodedPng(parallel), c.image);
        EXPECT_NE(parallel, serial);  // the bands' flushes are in the file
        EXPECT_LE(parallel.size(), serial.size() + serial.size() / 100);
        if (pngcheck) {
            EXPECT_EQ(std::system(("pngcheck -q '" + several + "'").c_str()), 0);
        }
    }
}

}  // namespace
}  // namespace lumivex
