/*
 * Tests PngReader on PNG files built in memory, from two sides. For good files, each pixel's
 * colour is worked out in floating point from the raw samples and compared with the decoded one,
 * for the forms in kPngForms, plain and interlaced. For bad files, a table of damages is applied
 * to one small picture, and the exception's kind and text are compared with what the table
 * promises. A reader works in two steps that the tests follow: the constructor takes in the header
 * and gives the sides, then decodeInto fills an image of that size.
 */
#include "codec/png_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "tests/codec_scratch_folder.h"
#include "tests/png_forms.h"
#include "tests/png_in_memory.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::hashed;
using testing::kPngForms;
using testing::PngForm;
using testing::PngFormCase;
using testing::pngInMemory;
using testing::Rgb;

// At one bit a pixel, for instance, 13 pixels fill one byte and five bits of a second.
constexpr int kWidth = 13;  // odd sides: partial Adam7 blocks and partly filled bytes
constexpr int kHeight = 11;

// Adds the expected colours to the picture that the base class builds. They come from the samples
// the file was made of, not from anything the reader returns.
class Fixture : public testing::PngFormPicture {
  public:
    Fixture(const PngFormCase& form, bool interlaced)
        : PngFormPicture(form, interlaced, kWidth, kHeight) {}

    // The expected colour, by real arithmetic: colour over white at the file's scale, then
    // rounded once to 8 bits.
    Rgb expected(int x, int y) const {
        double rgb[3];
        double alpha = 1;
        if (form_.colourType == SPNG_COLOR_TYPE_INDEXED) {
            // For an indexed picture the sample is a place in the palette, not a brightness, so it
            // is the entry that is scaled, by 255 at any bit depth.
            const std::uint32_t index = sample(x, y, 0);
            const auto& entry = png_.palette[index];
            rgb[0] = entry.red / 255.0;
            rgb[1] = entry.green / 255.0;
            rgb[2] = entry.blue / 255.0;
            // The transparency list may be shorter than the palette; entries past its end keep
            // alpha 1.
            if (png_.transparency && index < png_.transparency->n_type3_entries) {
                alpha = png_.transparency->type3_alpha[index] / 255.0;
            }
        } else {
            const double top = largest();
            const bool colour = channels_ >= 3;
            for (int c = 0; c < 3; ++c) {
                // Gray pictures have one colour channel, which is repeated for red, green and
                // blue.
                rgb[c] = sample(x, y, colour ? c : 0) / top;
            }
            // With two or four channels the last one is alpha.
            if (channels_ == 2 || channels_ == 4) {
                alpha = sample(x, y, channels_ - 1) / top;
            }
            // The transparent colour is taken to be that of the top left pixel. The raw samples
            // are compared, before any scaling, and in a colour picture all three channels have to
            // match.
            const bool keyed = colour ? sample(x, y, 0) == sample(0, 0, 0) &&
                                            sample(x, y, 1) == sample(0, 0, 1) &&
                                            sample(x, y, 2) == sample(0, 0, 2)
                                      : sample(x, y, 0) == sample(0, 0, 0);
            if (form_.transparency && keyed) {
                alpha = 0;
            }
        }
        int out[3];
        for (int c = 0; c < 3; ++c) {
            // Over white, the part that alpha leaves uncovered adds full brightness. A colour of
            // 0.2 at alpha 0.5 gives 0.1 + 0.5 = 0.6, thus 153; alpha 0 gives 255 whatever the
            // colour.
            out[c] = static_cast<int>(std::lround(255 * (rgb[c] * alpha + 1 - alpha)));
        }
        return {out[0], out[1], out[2]};
    }
};

Image decoded(const Bytes& bytes, const std::string& name = "picture.png") {
    PngReader reader(InputFile::fromBytes(bytes, name));
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    return image;
}

class PngFormTest : public ::testing::TestWithParam<std::tuple<PngFormCase, bool>> {};

TEST_P(PngFormTest, DecodesToTheColoursOverWhite) {
    const auto& [form, interlaced] = GetParam();
    const Fixture fixture(form, interlaced);
    PngReader reader(InputFile::fromBytes(fixture.bytes(), "form.png"));
    ASSERT_EQ(reader.width(), kWidth);
    ASSERT_EQ(reader.height(), kHeight);
    Image image(kWidth, kHeight);
    reader.decodeInto(image);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(testing::pixelAt(image, x, y), fixture.expected(x, y))
                << "at " << x << ", " << y;
        }
    }
    // The same reader has to start over from the first row when asked again. The second image is a
    // fresh one, so that pixels left from the first decoding cannot hide a failure to do so.
    Image again(kWidth, kHeight);
    reader.decodeInto(again);
    EXPECT_EQ(again, image) << "a second decoding differs";
}

// Each form runs twice, plain and interlaced. The suffix keeps the two names apart, as test names
// within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Forms, PngFormTest,
                         ::testing::Combine(::testing::ValuesIn(kPngForms), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Interlaced" : "");
                         });

// Sixteen-bit samples round to the nearest 8-bit value: the pairs 128 | 129, 385 | 386 and
// 65406 | 65407 straddle the halves 257 x 0.5, 257 x 1.5 and 257 x 254.5.
TEST(PngReaderTest, SixteenBitSamplesRoundToNearest) {
    const std::uint32_t samples[] = {0, 128, 129, 385, 386, 65406, 65407, 65535};
    PngForm form;
    form.colourType = SPNG_COLOR_TYPE_GRAYSCALE;
    form.bitDepth = 16;
    const Bytes bytes = pngInMemory(8, 1, form, [&](int x, int, int) { return samples[x]; });
    const Image image = decoded(bytes);
    // Keeping just the high byte would not pass: 386 >> 8 is 1, while 386 / 257 is about 1.502 and
    // rounds to 2.
    const int expected[] = {0, 0, 1, 1, 2, 254, 255, 255};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(testing::pixelAt(image, x, 0).red, expected[x]) << "sample " << samples[x];
    }
}

// Chunks of the file, by their type, for the damage cases.
std::size_t chunkAt(const Bytes& bytes, const char* type) {
    // The walk starts behind the 8-byte signature. A chunk is a big-endian length, a 4-byte type,
    // the data and a 4-byte checksum, hence the step of 12 plus the length: a header chunk of 13
    // data bytes at 8 puts the next chunk at 33.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::size_t length = static_cast<std::size_t>(bytes[at]) << 24 | bytes[at + 1] << 16 |
                                   bytes[at + 2] << 8 | bytes[at + 3];
        if (std::memcmp(&bytes[at + 4], type, 4) == 0) {
            return at;
        }
        at += 12 + length;
    }
    // The size stands for "not found" and is no valid index, so callers that go on to change bytes
    // must ask for a chunk the file holds.
    return bytes.size();
}

// The header's chunk with new sides, its checksum made right again.
Bytes withSides(Bytes bytes, std::uint32_t width, std::uint32_t height) {
    const std::size_t at = chunkAt(bytes, "IHDR");
    for (int i = 0; i < 4; ++i) {
        // The chunk's data starts 8 bytes in, with the width and then the height, high byte first:
        // 300 is stored as 0, 0, 1, 44.
        bytes[at + 8 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[at + 12 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // A PNG checksum is a CRC-32 over the type and the data but not the length, here 4 + 13 = 17
    // bytes. Without a new one the reader would refuse the header for its checksum and the new
    // sides would never be tried.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = at + 4; i < at + 8 + 13; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        bytes[at + 21 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return bytes;
}

Bytes photoLikePng() {
    PngForm form;
    return pngInMemory(40, 30, form, [](int x, int y, int c) {
        // The noise keeps the picture from packing down to very little, because the damage cases
        // change or cut the image data 100 and 200 bytes into its chunk.
        return static_cast<std::uint32_t>((x * 5 + y * 3 * c + (hashed(x, y, c) & 15)) & 255);
    });
}

// Header stands for a failure in PngReader's constructor, Decoding for one in decodeInto.
enum class Step { Header, Decoding };

struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; each gets its own copy
    // of the good file to change.
    Bytes (*damage)(Bytes);
    Step step;
    // True expects InvalidPicture, false a CodecError of another kind.
    bool invalidPicture;
    const char* message;  // a part of what() after the file's name
};

// The false sides are chosen by what a small file could unpack to. Deflate packs at most about
// 1032 to 1, so 30000 by 20000 pixels, 1.8 GB at three bytes each, cannot come from a few
// kilobytes and is refused at once. The 40 by 300 pixels are only 36,000 bytes, which is
// believable, so the lack shows when the rows run out. At 100000 by 100000 the picture would take
// 30 GB, and memory is the reason given.
const DamageCase kDamage[] = {
    {"NotPng", [](Bytes) { return Bytes{'B', 'M', 0, 0, 0, 0}; }, Step::Header, true,
     "is not a PNG picture"},
    {"Empty", [](Bytes) { return Bytes{}; }, Step::Header, true, "is not a PNG picture"},
    {"CutInSignature", [](Bytes b) { return Bytes(b.begin(), b.begin() + 5); }, Step::Header, true,
     "is not a PNG picture"},
    {"CutInHeader", [](Bytes b) { return Bytes(b.begin(), b.begin() + 20); }, Step::Header, true,
     "cut short"},
    {"BadHeaderChecksum",
     [](Bytes b) {
         // The checksum follows 8 bytes of length and type and 13 of data, so it starts at 21.
         b[chunkAt(b, "IHDR") + 21] ^= 1;
         return b;
     },
     Step::Header, true, "is not a PNG picture"},
    {"CutBeforeData", [](Bytes b) { return Bytes(b.begin(), b.begin() + chunkAt(b, "IDAT")); },
     Step::Header, true, "cut short"},
    {"CutInData", [](Bytes b) { return Bytes(b.begin(), b.begin() + chunkAt(b, "IDAT") + 200); },
     Step::Decoding, false, "cut short"},
    {"BadDataChecksum",
     [](Bytes b) {
         b[chunkAt(b, "IDAT") + 100] ^= 1;
         return b;
     },
     Step::Decoding, false, "damaged PNG file"},
    // Its checksum follows the last row's data, where the rows alone stop reading.
    {"BadChecksumOfTheLastDataChunk",
     [](Bytes b) {
         // The byte before the IEND chunk is the last one of the preceding chunk's checksum.
         b[chunkAt(b, "IEND") - 1] ^= 1;
         return b;
     },
     Step::Decoding, false, "damaged PNG file: invalid chunk checksum"},
    {"BrokenCompressedData",
     [](Bytes b) {
         const std::size_t at = chunkAt(b, "IDAT");
         b[at + 8] = 0xFF;  // zlib header
         return withSides(std::move(b), 40, 30);
     },
     Step::Decoding, false, "damaged PNG file"},
    {"SidesFarLargerThanTheFile", [](Bytes b) { return withSides(std::move(b), 30000, 20000); },
     Step::Header, false, "is too short for the PNG picture it declares"},
    {"SidesBeyondMemory", [](Bytes b) { return withSides(std::move(b), 100000, 100000); },
     Step::Header, false, "Out of memory"},
    // One row of 200 million 16-bit RGBA pixels is 1.6 GB in the file's form, while the picture
    // is 600 MB; the file is long enough for deflate to unpack it.
    {"RowsBeyondMemory",
     [](Bytes) {
         PngForm form;
         form.colourType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
         form.bitDepth = 16;
         Bytes bytes =
             withSides(pngInMemory(1, 1, form, [](int, int, int) { return 7u; }), 200'000'000, 1);
         // The added zeros get the file past the test for being too short: 2 MiB at about 1032 to
         // 1 could unpack to some 2.2 GB, more than the row's 1.6 GB.
         bytes.resize(bytes.size() + (std::size_t{2} << 20));
         return bytes;
     },
     Step::Header, false, "Out of memory"},
    {"DataForFewerRows", [](Bytes b) { return withSides(std::move(b), 40, 300); }, Step::Decoding,
     false, "cut short"},
};

class PngDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Every damaged file fails with the kind of failure its step promises, naming the file.
TEST_P(PngDamageTest, FailsCleanlyNamingTheFile) {
    const DamageCase& damage = GetParam();
    const Bytes bytes = damage.damage(photoLikePng());
    const std::string name = "/pictures/damaged.png";
    try {
        PngReader reader(InputFile::fromBytes(bytes, name));
        // Reached only when the constructor took the file, so a Header case that gets this far
        // fails here.
        ASSERT_EQ(damage.step, Step::Decoding) << "the header step accepted the file";
        Image image(reader.width(), reader.height());
        reader.decodeInto(image);
        FAIL() << "the damaged file decoded";
    } catch (const InvalidPicture& error) {
        EXPECT_TRUE(damage.invalidPicture) << error.what();
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(damage.message), std::string::npos)
            << error.what();
    } catch (const CodecError& error) {
        EXPECT_FALSE(damage.invalidPicture) << error.what();
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(damage.message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// An ancillary chunk with a bad checksum is left out, as libpng does, and the picture stands.
TEST(PngReaderTest, AnAncillaryChunkWithABadChecksumIsDropped) {
    PngForm form;
    std::vector<std::uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0,
                                      3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0,    0,    0};
    // The chunk points into exif and the hook holds it by reference, so exif has to live until
    // pngInMemory has run.
    form.extras = [&exif](spng_ctx* context) {
        spng_exif chunk{exif.size(), reinterpret_cast<char*>(exif.data())};
        spng_set_exif(context, &chunk);
    };
    const auto sample = [](int x, int y, int c) { return static_cast<std::uint32_t>(x + y + c); };
    const Bytes good = pngInMemory(6, 4, form, sample);
    Bytes bad = good;
    const std::size_t at = chunkAt(bad, "eXIf");
    // The first checksum byte lies right behind the chunk's data. Changing it leaves the data
    // intact, so only the checksum can be the reason for dropping the chunk.
    bad[at + 8 + exif.size()] ^= 1;
    PngReader goodReader(InputFile::fromBytes(good, "good.png"));
    PngReader badReader(InputFile::fromBytes(bad, "bad.png"));
    Image goodImage(6, 4);
    Image badImage(6, 4);
    goodReader.decodeInto(goodImage);
    badReader.decodeInto(badImage);
    EXPECT_EQ(badImage, goodImage);
    EXPECT_EQ(goodReader.metadata().orientation, 6);
    // With its chunk dropped, the bad file falls back to the default orientation of 1 instead of
    // 6.
    EXPECT_EQ(badReader.metadata().orientation, 1);
}

TEST(PngReaderTest, PixelOutsideThePaletteIsDamage) {
    PngForm form;
    form.colourType = SPNG_COLOR_TYPE_INDEXED;
    form.palette = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    // The column is the index, so columns 2 and 3 point past the two entries.
    const Bytes bytes = pngInMemory(4, 2, form, [](int x, int, int) { return x; });
    try {
        decoded(bytes, "/pictures/palette.png");
        FAIL() << "a pixel outside the palette decoded";
    } catch (const CodecError& error) {
        EXPECT_NE(std::string(error.what()).find("/pictures/palette.png"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("palette of 2"), std::string::npos)
            << error.what();
    }
}

TEST(PngReaderTest, ReadsARealFileAsItsBytes) {
    const testing::ScratchFolder folder;
    const std::string path = folder.file("picture.png");
    const Bytes bytes = photoLikePng();
    testing::writeBytes(path, bytes);
    // The braces are needed: with round ones, this line would declare a function named reader that
    // takes an InputFile called path.
    PngReader reader{InputFile(path)};
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    EXPECT_EQ(image, decoded(bytes));
}

}  // namespace
}  // namespace lumivex
