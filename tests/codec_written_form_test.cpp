// Each writer's choice of form by the pixels, and the pixels read back through our readers and
// through ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codec/input_file.h"
#include "codec/picture.h"
#include "codec/picture_formats.h"
#include "codec/pixel_form.h"
#include "codec/tiff_client.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::ScratchFolder;
using testing::setPixel;

// Pure black and white, 13 wide so that the last byte of a 1-bit row is part padding.
Image blackAndWhite() {
    return testing::blackWhite(
        {"BWBWBWWWBBBWB", "WWWWWWWWWWWWW", "BBBBBBBBBBBBB", "WBBWWBBWWBBWB"});
}

// The step of 37 across and 91 down, modulo 256, gives levels between the two extremes, such as 37
// at (1, 0) and 717 % 256 = 205 at (12, 3), so one bit a pixel cannot hold them.
Image grayLevels() {
    Image image(13, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int level = (x * 37 + y * 91) % 256;
            setPixel(image, x, y, {level, level, level});
        }
    }
    return image;
}

// Taking the image by value lets a freshly built picture be altered and handed on within one
// expression.
Image withPixel(Image image, int x, int y, testing::Rgb colour) {
    setPixel(image, x, y, colour);
    return image;
}

// The name becomes part of the file name and so must be unique and fit for a path. The form is
// both the expected classification and the index into the tables of expectedForm.
struct Fixture {
    const char* name;
    Image image;
    PixelForm form;
};

// The mixed pictures differ from a simpler form by a single pixel. Changing (12, 3), the very last
// one, catches a scan that stops early, and {255, 255, 254} is one step from white. In the last
// picture the odd pixel comes first, so the gray ones after it must not bring the verdict back
// down.
std::vector<Fixture> fixtures() {
    return {
        {"black-and-white", blackAndWhite(), PixelForm::Bilevel},
        {"gray", grayLevels(), PixelForm::Gray},
        {"colour", testing::randomImage(13, 4, 3), PixelForm::Colour},
        {"black-and-white-and-one-gray", withPixel(blackAndWhite(), 12, 3, {128, 128, 128}),
         PixelForm::Gray},
        {"black-and-white-and-one-colour", withPixel(blackAndWhite(), 12, 3, {255, 255, 254}),
         PixelForm::Colour},
        {"gray-and-one-colour", withPixel(grayLevels(), 0, 0, {10, 11, 10}), PixelForm::Colour},
    };
}

// The written form as the file's header gives it: "1", "8" or "rgb" for PNG and TIFF, the
// magic number for Netpbm.
std::string writtenForm(const std::string& path) {
    const Bytes bytes = testing::readBytes(path);
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".png") {
        // The PNG signature takes 8 bytes, the IHDR length and type 8 more, and width and height
        // another 8, which puts the bit depth at 24 and the colour type at 25. Type 2 is
        // truecolour and type 0 grayscale.
        const int depth = bytes.at(24);
        const int colourType = bytes.at(25);
        return colourType == 2 && depth == 8   ? "rgb"
               : colourType == 0 && depth == 8 ? "8"
               : colourType == 0 && depth == 1 ? "1"
                                               : "?";
    }
    if (extension == ".tif") {
        // Declared before the handle so that it is destroyed after it: the handle reads through
        // this file's stream.
        const InputFile file = InputFile::fromBytes(bytes, "written.tif");
        const TiffHandle handle = TiffHandle::reading(file.stream(), file.size(), file.path());
        // A tag that is absent leaves its zero in place, which matches none of the combinations
        // below and ends in "?".
        std::uint16_t bits = 0;
        std::uint16_t samples = 0;
        std::uint16_t photometric = 0;
        std::uint16_t compression = 0;
        TIFFGetField(handle.tiff(), TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(handle.tiff(), TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(handle.tiff(), TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(handle.tiff(), TIFFTAG_COMPRESSION, &compression);
        // The compression counts as part of the form: LZW for gray and colour, Deflate for
        // bilevel.
        if (samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB &&
            compression == COMPRESSION_LZW) {
            return "rgb";
        }
        if (samples == 1 && bits == 8 && photometric == PHOTOMETRIC_MINISBLACK &&
            compression == COMPRESSION_LZW) {
            return "8";
        }
        if (samples == 1 && bits == 1 && photometric == PHOTOMETRIC_MINISBLACK &&
            compression == COMPRESSION_ADOBE_DEFLATE) {
            return "1";
        }
        return "?";
    }
    // Other names end up here, including one without an extension, and need at least two bytes of
    // content.
    return std::string(bytes.begin(), bytes.begin() + 2);
}

// A .ppm name is expected to hold P6 whatever the pixels are. For the rest the enum value is the
// index, so Bilevel, Gray and Colour must stay 0, 1 and 2. Gray gives "P5" for .pnm and "8" for
// .png and .tif.
std::string expectedForm(const std::string& extension, PixelForm form) {
    if (extension == ".ppm") {
        return "P6";
    }
    const char* png[] = {"1", "8", "rgb"};
    const char* pnm[] = {"P4", "P5", "P6"};
    return (extension == ".pnm" ? pnm : png)[static_cast<int>(form)];
}

// ImageMagick's red-green-blue bytes of the file, or none when it is not installed. The
// colour space is set so that no gamma is applied to the samples.
std::optional<Bytes> pixelsByImageMagick(const std::string& path) {
    const std::string convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert)) {
        return std::nullopt;
    }
    const std::string out = path + ".rgb";
    // The rgb: output is headerless, three bytes a pixel, so a 13 x 4 picture gives 156 bytes. The
    // single quotes protect spaces in the path but not a quote within it.
    const std::string command =
        convert + " '" + path + "' -set colorspace sRGB -depth 8 'rgb:" + out + "'";
    if (std::system(command.c_str()) != 0) {
        // Empty bytes rather than no value: a failed conversion then fails the caller's
        // comparison, while a missing program skips it.
        return Bytes{};
    }
    Bytes bytes = testing::readBytes(out);
    std::filesystem::remove(out);
    return bytes;
}

// Top row first, red before blue and no row padding, to line up with ImageMagick's raw output.
Bytes rgbBytes(const Image& image) {
    Bytes bytes;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const testing::Rgb p = testing::pixelAt(image, x, y);
            bytes.insert(bytes.end(),
                         {static_cast<std::uint8_t>(p.red), static_cast<std::uint8_t>(p.green),
                          static_cast<std::uint8_t>(p.blue)});
        }
    }
    return bytes;
}

TEST(WrittenFormTest, EachWriterTakesTheLeastFormThatHoldsThePixelsAndReadsBackTheSame) {
    const ScratchFolder folder;
    for (const Fixture& fixture : fixtures()) {
        EXPECT_EQ(pixelFormOf(fixture.image), fixture.form) << fixture.name;
        for (const std::string extension : {".png", ".tif", ".pnm", ".ppm"}) {
            SCOPED_TRACE(fixture.name + extension);
            const std::string path = folder.file(fixture.name + extension);
            // The format comes from the extension and is dereferenced unchecked, so an extension
            // added to the list must be one that writeFormatForName knows.
            writePicture(fixture.image, *writeFormatForName(path), path);
            EXPECT_EQ(writtenForm(path), expectedForm(extension, fixture.form));
            EXPECT_EQ(openPicture(path).decode(), fixture.image);
            if (const std::optional<Bytes> pixels = pixelsByImageMagick(path)) {
                EXPECT_EQ(*pixels, rgbBytes(fixture.image));
            }
        }
    }
}

TEST(WrittenFormTest, BmpKeeps24BitsAndNetpbmOnStandardOutputKeepsP6) {
    const ScratchFolder folder;
    // This picture would fit in one bit a pixel, so 24 bits and P6 show that these two outputs do
    // not follow the pixels.
    const Image image = blackAndWhite();
    writePicture(image, PictureFormat::Bmp, folder.file("a.bmp"));
    EXPECT_EQ(testing::readBytes(folder.file("a.bmp")).at(28), 24);  // bits a pixel
    const std::string streamed = folder.file("streamed");
    std::FILE* stream = std::fopen(streamed.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    writePicture(image, PictureFormat::Netpbm, stream);
    // Closing flushes the buffered bytes, which must happen before the file is read back by name.
    std::fclose(stream);
    EXPECT_EQ(writtenForm(streamed), "P6");
}

// With no pixels, nothing rules out the smallest form. A P4 header has no maximum-value line, so
// the seven bytes of magic number and size are the whole file.
TEST(WrittenFormTest, AnEmptyPictureIsBilevelAndPnmWritesItsHeaderAlone) {
    EXPECT_EQ(pixelFormOf(Image()), PixelForm::Bilevel);
    const ScratchFolder folder;
    writePicture(Image(0, 5), PictureFormat::Netpbm, folder.file("empty.pnm"));
    const Bytes bytes = testing::readBytes(folder.file("empty.pnm"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "P4\n0 5\n");
}

}  // namespace
}  // namespace lumivex
