/*
 * Checks reading and writing of Netpbm pictures entirely through small byte strings and scratch
 * files. The reader tests pass literal files through decoded, which parses the header, allocates
 * an image of that size and then fills it, so a failure may come from either stage. The writer
 * tests compare the output to a path with the output to a stream, and read it back with the same
 * helper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/netpbm_reader.h"
#include "codec/netpbm_writer.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::pixelAt;
using testing::Rgb;

// Copies by length, so zero bytes inside the string survive.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The sides are known once the reader is constructed, and the image must have them before
// decodeInto fills it. The name given here is the one the failure test looks for in the errors.
Image decoded(const Bytes& bytes) {
    NetpbmReader reader(InputFile::fromBytes(bytes, "picture.pnm"));
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    return image;
}

// Row by row from the top, left to right, the order in which the expected lists are written; an
// image without pixels gives an empty list.
std::vector<Rgb> pixelsOf(const Image& image) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            pixels.push_back(pixelAt(image, x, y));
        }
    }
    return pixels;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
Rgb gray(int level) {
    return {level, level, level};
}

TEST(NetpbmReaderTest, ReadsEveryFormWithCommentsAndScalesSamplesByRounding) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, because some binary samples are zero bytes; those
        // literals pass their length explicitly, such as 14 for an 11-byte header and 3 samples.
        std::string bytes;
        int width;
        int height;
        std::vector<Rgb> pixels;
    };
    // Samples scale to 255 with halves going up: of 65535, 32767 gives 127.498 and so 127, while
    // 32768 gives 127.502 and so 128; 500 of 1000 is exactly 127.5 and gives 128. Two-byte samples
    // have the high byte first, so 01 f4 is 500. In P1 and P4 a set bit is black; ten P4 pixels
    // take two bytes, and the last six bits are padding.
    const Case cases[] = {
        {"P1, digits unseparated, comments",
         "P1\n# a comment\n3 2 # size\n010\n1 1\n0",
         3,
         2,
         {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite}},
        {"P2 of maximum 65535, halves up",
         "P2 4 1\n65535\n0 32767 32768 65535",
         4,
         1,
         {gray(0), gray(127), gray(128), gray(255)}},
        {"P2 of maximum 1", "P2 2 1 1\n1 0\n", 2, 1, {kWhite, kBlack}},
        {"P3", "P3 2 1 255 255 0 10  0 20 30", 2, 1, {{255, 0, 10}, {0, 20, 30}}},
        {"P3 of maximum 3", "P3 1 1 3 1 2 3", 1, 1, {{85, 170, 255}}},
        {"P4, rows padded to a byte",
         std::string("P4 10 1\n\x80\x40", 10),
         10,
         1,
         {kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}},
        {"P5", std::string("P5 3 1 255\n\x00\x7f\xff", 14), 3, 1, {gray(0), gray(127), gray(255)}},
        {"P5 of two-byte samples",
         std::string("P5 2 1 1000\n\x01\xf4\x03\xe8", 16),
         2,
         1,
         {gray(128), gray(255)}},
        {"P6, a comment after the maximum", "P6 1 1 255#x\nabc", 1, 1, {{'a', 'b', 'c'}}},
        {"P6 of two-byte samples",
         std::string("P6 1 1 65535\n\xff\xff\x00\x00\x80\x00", 19),
         1,
         1,
         {{255, 0, 128}}},
        {"P6 followed by another picture",
         "P6 1 1 255\nabcP6 1 1 255\nxyz",
         1,
         1,
         {{'a', 'b', 'c'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = decoded(bytesOf(c.bytes));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(pixelsOf(image), c.pixels);
    }
}

TEST(NetpbmReaderTest, EachFailureHasItsKindAndNamesTheFile) {
    // Invalid stands for the InvalidPicture exception; the other three arrive as CodecError and
    // are told apart by their text.
    enum class Kind { Invalid, StreamRead, OutOfMemory, DamagedAtDecoding };
    struct Case {
        const char* bytes;
        Kind kind;
    };
    // Where the input stops or goes wrong decides the kind. "P6 1 1" breaks off within the header,
    // and 2 x 2 pixels need 12 bytes but get 11: both are read errors. A sample above the maximum,
    // such as c8 (200) of 100, is damage, whereas nothing but white space where a sample is due
    // counts as the end of the file. A million by a million pixels would need 3,000,000,000,000
    // bytes.
    const Case cases[] = {
        {"", Kind::Invalid},
        {"P7 1 1 255\n", Kind::Invalid},
        {"Q6 1 1 255\n", Kind::Invalid},
        {"P6 x 1 255\n", Kind::Invalid},
        {"P6 1 1 0\n", Kind::Invalid},
        {"P6 1 1 65536\n", Kind::Invalid},
        {"P6 99999999999 1 255\n", Kind::Invalid},
        {"P6 1 1", Kind::StreamRead},
        {"P6 2 2 255\nabcdefghijk", Kind::StreamRead},
        {"P2 3 1 255\n1 2", Kind::StreamRead},
        {"P6 1000000 1000000 255\n", Kind::OutOfMemory},
        {"P5 2 1 100\n\x10\xc8", Kind::DamagedAtDecoding},
        {"P2 2 1 100 5 101", Kind::DamagedAtDecoding},
        {"P2 2 1 100 5 x1", Kind::DamagedAtDecoding},
        {"P1 2 1 0 2", Kind::DamagedAtDecoding},
        {"P2 2 1 100 5 \n\n\n", Kind::StreamRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = bytesOf(c.bytes);
        try {
            decoded(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const InvalidPicture& error) {
            // Also fails when a case of another kind is reported as an invalid picture.
            EXPECT_EQ(c.kind, Kind::Invalid) << error.what();
            EXPECT_NE(std::string(error.what()).find("picture.pnm"), std::string::npos);
        } catch (const CodecError& error) {
            const std::string what = error.what();
            // Here the file name is carried in file(), whereas for InvalidPicture it is looked for
            // in the message itself.
            EXPECT_NE(error.file().find("picture.pnm"), std::string::npos) << what;
            switch (c.kind) {
                case Kind::StreamRead:
                    EXPECT_EQ(what, "Stream read error");
                    EXPECT_NE(error.detail().find("ends after"), std::string::npos)
                        << error.detail();
                    break;
                case Kind::OutOfMemory:
                    EXPECT_EQ(what.rfind("Out of memory", 0), 0u) << what;
                    break;
                case Kind::DamagedAtDecoding:
                    EXPECT_NE(what.find("damaged Netpbm picture"), std::string::npos) << what;
                    break;
                case Kind::Invalid:
                    // Reached when a case that should be an InvalidPicture raised a plain
                    // CodecError.
                    ADD_FAILURE() << what;
            }
        }
    }
}

TEST(NetpbmWriterTest, WritesP6ThatReadsBackTheSameToAFileAndToAStream) {
    testing::ScratchFolder folder;
    // The default image covers the case without pixels.
    for (const Image& image : {testing::randomImage(7, 5, 3), Image()}) {
        const std::string path = folder.file("round.ppm");
        writePpm(image, path);
        const Bytes file = testing::readBytes(path);
        const std::string header = "P6\n" + std::to_string(image.width()) + " " +
                                   std::to_string(image.height()) + "\n255\n";
        // Must stop the test when the file is too short, since the next line forms an iterator
        // header.size() bytes in.
        ASSERT_GE(file.size(), header.size());
        EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
        EXPECT_EQ(decoded(file), image);

        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        writePpm(image, stream);
        // Back to the start before reading; C also requires a repositioning or flush between
        // writing and reading one stream.
        std::rewind(stream);
        // One byte of room more than expected, so a stream with surplus bytes ends up longer than
        // the file instead of being cut to a match.
        Bytes streamed(file.size() + 1);
        streamed.resize(std::fread(streamed.data(), 1, streamed.size(), stream));
        std::fclose(stream);
        EXPECT_EQ(streamed, file);
    }
}

// One side is zero, so there is no pixel to store, yet a row of INT32_MAX pixels would be
// 6,442,450,941 bytes, beyond 32 bits. Both directions must cope with that without trying to write
// or expect any data.
TEST(NetpbmWriterTest, AnEmptyPictureOfOneLongSideIsItsHeaderAlone) {
    // A header of a few bytes reads as such a picture.
    for (const Image& image : {Image(0, INT32_MAX), Image(INT32_MAX, 0)}) {
        const std::string header = "P6\n" + std::to_string(image.width()) + " " +
                                   std::to_string(image.height()) + "\n255\n";
        SCOPED_TRACE(header);
        EXPECT_EQ(decoded(bytesOf(header)).empty(), true);
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        writePpm(image, stream);
        std::rewind(stream);
        Bytes streamed(header.size() + 1);
        streamed.resize(std::fread(streamed.data(), 1, streamed.size(), stream));
        std::fclose(stream);
        EXPECT_EQ(streamed, bytesOf(header));
    }
}

}  // namespace
}  // namespace lumivex
