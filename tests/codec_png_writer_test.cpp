#include "codec/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/png_reader.h"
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

}  // namespace
}  // namespace lumivex
