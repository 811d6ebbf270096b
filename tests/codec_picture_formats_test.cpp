/*
 * Covers how a picture's format is chosen, from the extension of its name or from its first bytes,
 * and what each format keeps when a picture is written and read again. Tables of names and
 * signatures pin the choice. The writing tests loop over allPictureFormats(), so a format added to
 * that list is tested with no further edit, and they require the stream form of writePicture to
 * give the same bytes as the file form.
 */
#include "codec/picture_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "codec/picture_metadata.h"

#include "codec/bmp_writer.h"
#include "codec/codec_error.h"
#include "codec/file_extension.h"
#include "codec/jpeg_writer.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;

TEST(PictureFormatsTest, ExtensionsChooseTheReaderAndTheWriterInAnyLetterCase) {
    struct Case {
        const char* name;
        const char* lowerCase;
        // Reading and writing are separate answers because some names are read but not offered for
        // writing, such as .jpeg and .pgm; nullopt means the name is refused.
        std::optional<PictureFormat> read;
        std::optional<PictureFormat> written;
    };
    constexpr auto kBmp = PictureFormat::Bmp;
    constexpr auto kJpeg = PictureFormat::Jpeg;
    constexpr auto kPng = PictureFormat::Png;
    constexpr auto kTiff = PictureFormat::Tiff;
    constexpr auto kNetpbm = PictureFormat::Netpbm;
    // The last rows pin where an extension starts: a dot in a folder's name does not count, and of
    // two extensions the last one decides.
    const Case cases[] = {
        {"/a/b.BMP", ".bmp", kBmp, kBmp},
        {"b.Jpg", ".jpg", kJpeg, kJpeg},
        {"b.jpeg", ".jpeg", kJpeg, std::nullopt},
        {"b.png", ".png", kPng, kPng},
        {"b.TIF", ".tif", kTiff, kTiff},
        {"b.tiff", ".tiff", kTiff, kTiff},
        {"b.ppm", ".ppm", kNetpbm, kNetpbm},
        {"b.pnm", ".pnm", kNetpbm, kNetpbm},
        {"b.pgm", ".pgm", kNetpbm, std::nullopt},
        {"b.PBM", ".pbm", kNetpbm, std::nullopt},
        {"b.gif", ".gif", std::nullopt, std::nullopt},
        {"/x.png/b", "", std::nullopt, std::nullopt},
        {"C:b.png", ".png", kPng, kPng},
        {"b.png.txt", ".txt", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowerCaseExtension(c.name), c.lowerCase);
        EXPECT_EQ(readFormatForName(c.name), c.read);
        EXPECT_EQ(writeFormatForName(c.name), c.written);
    }
    // A format's own name has to work as an extension for both reading and writing, since the
    // tests below build their paths as "x." plus that name.
    for (PictureFormat format : allPictureFormats()) {
        const std::string name = "x." + std::string(formatName(format));
        EXPECT_EQ(formatNamed(formatName(format)), format);
        EXPECT_EQ(writeFormatForName(name), format);
        EXPECT_EQ(readFormatForName(name), format);
    }
}

TEST(PictureFormatsTest, TheFirstBytesTellTheFormat) {
    struct Case {
        Bytes bytes;
        std::optional<PictureFormat> format;
    };
    // A signature counts only when whole: seven of PNG's eight bytes are not enough. For Netpbm
    // the byte after the digit matters too, so a line end or a comment sign passes and a letter
    // does not.
    const Case cases[] = {
        {{'B', 'M', 0, 0}, PictureFormat::Bmp},
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, PictureFormat::Png},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, std::nullopt},
        {{'I', 'I', 42, 0}, PictureFormat::Tiff},
        {{'M', 'M', 0, 42}, PictureFormat::Tiff},
        {{'P', '1', '\n'}, PictureFormat::Netpbm},
        {{'P', '6', '#'}, PictureFormat::Netpbm},
        {{'P', '7', '\n'}, std::nullopt},
        {{'P', '6', 'x'}, std::nullopt},
        {{'G', 'I', 'F', '8'}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(formatForSignature(c.bytes), c.format);
    }
}

TEST(PictureFormatsTest, OpensEveryReadableNameWhileTheWindowsLoaderKeepsToBmpAndJpeg) {
    testing::ScratchFolder folder;
    const Image image = testing::randomImage(4, 3, 9);
    writePicture(image, PictureFormat::Netpbm, folder.file("a.ppm"));
    EXPECT_EQ(openPicture(folder.file("a.ppm")).decode(), image);
    // The same file that openPicture has just decoded is refused here, so the refusal is about the
    // format and not about damage.
    EXPECT_THROW(loadPicture(folder.file("a.ppm")), InvalidPicture);
    EXPECT_THROW(openPicture(folder.file("a.gif")), InvalidPicture);

    const Bytes bytes = testing::readBytes(folder.file("a.ppm"));
    // The name "-" has no extension, which leaves the bytes alone to tell the format.
    EXPECT_EQ(openPictureBySignature(InputFile::fromBytes(bytes, "-")).decode(), image);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_THROW(openPictureBySignature(InputFile::fromBytes(gif, "-")), InvalidPicture);
}

// JPEG, PNG and TIFF files hold the orientation and the profile, written to a file or a stream,
// and their readers give them back; BMP and Netpbm files have no place for either.
TEST(PictureFormatsTest, TheOrientationAndTheProfileGoThroughTheFormatsThatHoldThem) {
    testing::ScratchFolder folder;
    const Image image = testing::randomImage(9, 5, 3);
    PictureMetadata metadata;
    // At 300 bytes the profile's length does not fit in one byte, and a step of 7 gives 256
    // different values before repeating, so a shifted or shortened copy compares unequal. Entry
    // 40, for example, is 280 - 256 = 24.
    metadata.iccProfile.assign(300, 0);
    for (std::size_t i = 0; i < metadata.iccProfile.size(); ++i) {
        metadata.iccProfile[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (int orientation : {1, 6, 8}) {
        metadata.orientation = orientation;
        for (PictureFormat format : allPictureFormats()) {
            SCOPED_TRACE(std::string(formatName(format)) + " " + std::to_string(orientation));
            const std::string path = folder.file("x." + std::string(formatName(format)));
            writePicture(image, format, path, metadata);
            const std::string streamed = path + ".streamed";
            std::FILE* stream = std::fopen(streamed.c_str(), "wb");
            ASSERT_NE(stream, nullptr);
            writePicture(image, format, stream, metadata);
            // Closing comes before the comparison because bytes may still sit in the stream's
            // buffer until then.
            std::fclose(stream);
            EXPECT_EQ(testing::readBytes(streamed), testing::readBytes(path));

            Picture picture = openPicture(path);
            const Image read = picture.decode();
            // The width stays 9 even for orientations 6 and 8, which stand for quarter turns:
            // decode() gives the pixels as stored and leaves the turning to whoever reads the
            // metadata.
            EXPECT_EQ(read.width(), 9);
            if (formatHoldsMetadata(format)) {
                EXPECT_EQ(picture.metadata().orientation, orientation);
                EXPECT_EQ(picture.metadata().iccProfile, metadata.iccProfile);
            } else {
                // Where the format has no place for them, the reader reports the defaults,
                // orientation 1 and an empty profile, whatever was passed to writePicture.
                EXPECT_EQ(picture.metadata().orientation, 1);
                EXPECT_TRUE(picture.metadata().iccProfile.empty());
            }
            EXPECT_EQ(picture.warning(), "");
        }
    }
}

// A stream that keeps what it is given and counts the writes that reach it.
struct CountedSink {
    Bytes bytes;
    int writes = 0;
};

// The stream keeps a pointer to the sink, so the sink must outlive it. The other callbacks stay
// null, as the stream is only written to and closing it needs no work on the sink.
std::FILE* openCountedStream(CountedSink& sink) {
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        auto& counted = *static_cast<CountedSink*>(cookie);
        counted.bytes.insert(counted.bytes.end(), data, data + size);
        ++counted.writes;
        // Returning the full size tells the stream that all bytes were taken; a smaller number
        // would count as a write error.
        return static_cast<ssize_t>(size);
    };
    return fopencookie(&sink, "w", functions);
}

TEST(PictureFormatsTest, AStreamGetsTheFileFormsBytesInBufferedPiecesNotRowByRow) {
    testing::ScratchFolder folder;
    // Narrow rows, padded in BMP: a write or two a row would reach the stream's file thousands
    // of times; buffered, it is a few dozen at most, whatever the library's own buffer.
    const Image image = testing::randomImage(33, 2000, 4);
    for (PictureFormat format : allPictureFormats()) {
        SCOPED_TRACE(formatName(format));
        const std::string path = folder.file("x." + std::string(formatName(format)));
        writePicture(image, format, path);
        CountedSink sink;
        std::FILE* stream = openCountedStream(sink);
        ASSERT_NE(stream, nullptr);
        // The buffer may be set only before the first output on the stream.
        ASSERT_EQ(std::setvbuf(stream, nullptr, _IOFBF, 1 << 16), 0);
        writePicture(image, format, stream);
        // The count is taken before fclose, which would itself flush leftovers. Equal counts
        // before and after therefore show that writePicture flushed its own bytes.
        const int writesAtReturn = sink.writes;
        std::fclose(stream);
        EXPECT_EQ(sink.bytes, testing::readBytes(path));
        EXPECT_EQ(sink.writes, writesAtReturn) << "left bytes unflushed";
        // For 2000 rows the limit is 100 writes, far below one a row.
        EXPECT_LT(sink.writes, image.height() / 20);
    }
}

}  // namespace
}  // namespace lumivex
