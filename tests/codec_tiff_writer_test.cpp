/*
 * Saves images with writeTiff and reads the result back, once through TiffReader for the pixels
 * and once through libtiff for the tags. Writing to a path and to an open stream must give
 * identical bytes. The failure tests expect a CodecError for an image without pixels and for a
 * device that takes no data.
 */
#include "codec/tiff_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/tiff_client.h"
#include "codec/tiff_reader.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::ScratchFolder;

Image decodedTiff(const Bytes& bytes) {
    TiffReader reader(InputFile::fromBytes(bytes, "written.tif"));
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    return image;
}

// The tags that say the written form, as libtiff reads them back.
struct WrittenForm {
    // libtiff stores these tags through a pointer to a 16-bit integer, so the fields must keep
    // that width. A tag that it cannot give leaves its field at 0, which none of the expected
    // values equals.
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t photometric = 0;
    std::uint16_t compression = 0;
};

WrittenForm writtenForm(const Bytes& bytes) {
    // The handle reads through this file's stream, so the file is declared first and thereby
    // destroyed last.
    const InputFile file = InputFile::fromBytes(bytes, "written.tif");
    const TiffHandle handle = TiffHandle::reading(file.stream(), file.size(), file.path());
    WrittenForm form;
    TIFFGetField(handle.tiff(), TIFFTAG_BITSPERSAMPLE, &form.bits);
    TIFFGetField(handle.tiff(), TIFFTAG_SAMPLESPERPIXEL, &form.samples);
    TIFFGetField(handle.tiff(), TIFFTAG_PHOTOMETRIC, &form.photometric);
    TIFFGetField(handle.tiff(), TIFFTAG_COMPRESSION, &form.compression);
    return form;
}

class TiffWriterTest : public ::testing::TestWithParam<TiffCompression> {};

TEST_P(TiffWriterTest, FileAndStreamHoldTheSamePixelsAs8BitRgb) {
    const ScratchFolder folder;
    const Image image = testing::randomImage(37, 23, 5, 7);
    const std::string path = folder.file("saved.tif");
    writeTiff(image, path, GetParam());
    const Bytes fromFile = testing::readBytes(path);
    EXPECT_EQ(decodedTiff(fromFile), image);
    // Equal pixels alone would not prove the form, since the reader turns gray and palette files
    // into RGB as well.
    const WrittenForm form = writtenForm(fromFile);
    EXPECT_EQ(form.bits, 8);
    EXPECT_EQ(form.samples, 3);
    EXPECT_EQ(form.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(form.compression,
              GetParam() == TiffCompression::Lzw ? COMPRESSION_LZW : COMPRESSION_NONE);

    const std::string streamPath = folder.file("stream.tif");
    std::FILE* stream = std::fopen(streamPath.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    writeTiff(image, stream, GetParam());
    // The stream stays the caller's to close, and closing it flushes what stdio still holds, so
    // the bytes are read back only afterwards.
    std::fclose(stream);
    EXPECT_EQ(testing::readBytes(streamPath), fromFile);
}

INSTANTIATE_TEST_SUITE_P(Compressions, TiffWriterTest,
                         ::testing::Values(TiffCompression::None, TiffCompression::Lzw),
                         [](const auto& info) {
                             return std::string(info.param == TiffCompression::Lzw ? "Lzw"
                                                                                   : "None");
                         });

TEST(TiffWriterFailureTest, EmptyImageIsRefusedAndNothingIsWritten) {
    const ScratchFolder folder;
    // The empty folder afterwards shows that neither the target nor a temporary file was left. The
    // same refusal is then expected for a stream.
    EXPECT_THROW(writeTiff(Image(), folder.file("empty.tif")), CodecError);
    EXPECT_TRUE(folder.names().empty());
    EXPECT_THROW(writeTiff(Image(), stdout), CodecError);
}

TEST(TiffWriterFailureTest, AFullDeviceFailsAndPrintsNothing) {
    // On Linux /dev/full opens normally and fails each write as if the disk had no space left, so
    // the error arises during saving and not at the opening.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    ::testing::internal::CaptureStderr();
    try {
        writeTiff(testing::randomImage(64, 64, 2), full);
        ADD_FAILURE() << "writing to a full device succeeded";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write to the output stream"),
                  std::string::npos)
            << error.what();
    }
    // The capture ends before the stream is closed, and it must be empty: the failure is reported
    // by the exception alone.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::fclose(full);
}

}  // namespace
}  // namespace lumivex
