/*
 * Builds TIFF files in memory, reads them with TiffReader and compares the pixels with colours
 * worked out separately in floating point, or the failure with an expected message. Reading has
 * two steps: the constructor takes the header and gives the sides, then decodeInto fills an image
 * of exactly those sides. The failure tests depend on that split, since they check which kind of
 * error comes and, for damaged files, whether the header step should have refused. Many cases
 * start from one small gray page that is changed before it is written, or from its bytes damaged
 * afterwards.
 */
#include "codec/tiff_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"
#include "tests/tiff_forms.h"
#include "tests/tiff_in_memory.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::hashed;
using testing::kTiffForms;
using testing::kTiffLayouts;
using testing::Rgb;
using testing::TiffForm;
using testing::tiffInMemory;
using testing::TiffLayout;
using testing::TiffPage;

constexpr int kWidth = 21;  // neither a multiple of the tile side nor of 8
constexpr int kHeight = 19;

class Fixture : public testing::TiffFormPage {
  public:
    explicit Fixture(const TiffForm& form) : TiffFormPage(form, kWidth, kHeight) {}

    // By real arithmetic: the colour over white at the file's scale, rounded once to 8 bits.
    Rgb expected(int x, int y) const {
        double rgb[3];
        double alpha = 1;
        // A TIFF colour map holds all the reds, then all the greens, then all the blues. With 4
        // bits there are 16 entries of each, so the green of index 5 is at 1 * 16 + 5 = 21.
        // Entries normally run to 65535, and dividing by 257 brings that to 255; a map already
        // written in 8 bits is taken as it stands.
        if (form_.photometric == PHOTOMETRIC_PALETTE) {
            const int entries = 1 << form_.bits;
            const std::uint32_t index = sample(x, y, 0);
            int out[3];
            for (int c = 0; c < 3; ++c) {
                const std::uint16_t v = page_.colourMap[c * entries + index];
                out[c] = form_.eightBitColourMap ? v : static_cast<int>(std::lround(v / 257.0));
            }
            return {out[0], out[1], out[2]};
        }
        // Dividing by the largest sample brings every depth to the range 0 to 1. Gray forms repeat
        // sample 0 in all three channels, and where 0 means white the value is turned round before
        // any alpha is applied.
        const double top = largest();
        const bool colour = form_.photometric == PHOTOMETRIC_RGB;
        for (int c = 0; c < 3; ++c) {
            rgb[c] = sample(x, y, colour ? c : 0) / top;
            if (form_.photometric == PHOTOMETRIC_MINISWHITE) {
                rgb[c] = 1 - rgb[c];
            }
        }
        if (hasAlpha()) {
            alpha = sample(x, y, form_.samples - 1) / top;
        }
        int out[3];
        for (int c = 0; c < 3; ++c) {
            // Associated alpha means that the colour was multiplied by alpha before it was stored,
            // so only the white showing through is added. For a stored 0.25 and an alpha of 0.5
            // that gives 0.75, or 191 of 255; with unassociated alpha the same numbers give 0.125
            // + 0.5 = 0.625, or 159.
            const double over = form_.extraSample == EXTRASAMPLE_ASSOCALPHA
                                    ? rgb[c] + 1 - alpha
                                    : rgb[c] * alpha + 1 - alpha;
            out[c] = static_cast<int>(std::lround(255 * over));
        }
        return {out[0], out[1], out[2]};
    }
};

Image decoded(const Bytes& bytes, const std::string& name = "picture.tif") {
    TiffReader reader(InputFile::fromBytes(bytes, name));
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    return image;
}

class TiffFormTest : public ::testing::TestWithParam<std::tuple<TiffForm, TiffLayout>> {};

TEST_P(TiffFormTest, DecodesToTheColoursOverWhite) {
    const auto& [form, layout] = GetParam();
    const Fixture fixture(form);
    const Bytes bytes = tiffInMemory({fixture.page(layout)});
    TiffReader reader(InputFile::fromBytes(bytes, "form.tif"));
    ASSERT_EQ(reader.width(), kWidth);
    ASSERT_EQ(reader.height(), kHeight);
    Image image(kWidth, kHeight);
    reader.decodeInto(image);
    // The assertion ends the test at the first wrong pixel, which keeps one fault from printing up
    // to 21 * 19 = 399 failures.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(testing::pixelAt(image, x, y), fixture.expected(x, y))
                << "at " << x << ", " << y;
        }
    }
    // Decoding must be repeatable on one reader, so nothing the first pass leaves behind may
    // change the second. The fresh image keeps pixels of the first pass from hiding a row that was
    // not written.
    Image again(kWidth, kHeight);
    reader.decodeInto(again);
    EXPECT_EQ(again, image) << "a second decoding differs";
}

INSTANTIATE_TEST_SUITE_P(Forms, TiffFormTest,
                         ::testing::Combine(::testing::ValuesIn(kTiffForms),
                                            ::testing::ValuesIn(kTiffLayouts)),
                         [](const auto& info) {
                             // GoogleTest needs a unique name for each pair, made of letters,
                             // digits and underscores, so the names in both tables must keep to
                             // that.
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

TiffPage grayPage(int width, int height) {
    TiffPage page;
    page.width = width;
    page.height = height;
    page.bits = 8;
    page.samples = 1;
    page.photometric = PHOTOMETRIC_MINISBLACK;
    // The mask keeps the ramp within 8 bits: at x = 59, y = 39 the sum is 570, which is stored as
    // 58.
    page.sample = [](int x, int y, int) { return static_cast<std::uint32_t>((x * 9 + y) & 255); };
    return page;
}

// The second page differs in both size and colour, so taking the wrong page cannot pass unnoticed.
// On the first page the sample at (2, 1) is 2 * 9 + 1 = 19, repeated in red, green and blue.
TEST(TiffReaderTest, AMultiPageFileGivesItsFirstPage) {
    TiffPage second = grayPage(5, 3);
    second.sample = [](int, int, int) { return 255u; };
    const Bytes bytes = tiffInMemory({grayPage(7, 4), second});
    const Image image = decoded(bytes);
    ASSERT_EQ(image.width(), 7);
    ASSERT_EQ(image.height(), 4);
    EXPECT_EQ(testing::pixelAt(image, 2, 1), (Rgb{19, 19, 19}));
}

// One unread form: change turns the plain gray page into it, and reason is the text the error
// message must contain.
struct OtherForm {
    const char* name;
    void (*change)(TiffPage&);
    const char* reason;
};

const OtherForm kOtherForms[] = {
    {"Cmyk",
     [](TiffPage& p) {
         p.photometric = PHOTOMETRIC_SEPARATED;
         p.samples = 4;
     },
     "CMYK colours"},
    {"YCbCr",
     [](TiffPage& p) {
         p.photometric = PHOTOMETRIC_YCBCR;
         p.samples = 3;
     },
     "YCbCr colours"},
    {"FloatingPoint",
     [](TiffPage& p) {
         p.sampleFormat = SAMPLEFORMAT_IEEEFP;
         p.bits = 32;
     },
     "not unsigned integers"},
    {"PlanesApart",
     [](TiffPage& p) {
         p.photometric = PHOTOMETRIC_RGB;
         p.samples = 3;
         p.planar = PLANARCONFIG_SEPARATE;
     },
     "planes stored apart"},
    {"ThreeBitGray", [](TiffPage& p) { p.bits = 3; }, "3-bit gray"},
    {"FaxCompression",
     [](TiffPage& p) {
         p.bits = 1;
         p.compression = COMPRESSION_CCITTFAX4;
     },
     "fax (CCITT)"},
};

class TiffOtherFormTest : public ::testing::TestWithParam<OtherForm> {};

// Forms beyond the baseline fail at the header with a message naming the file and the form,
// and libtiff prints nothing.
TEST_P(TiffOtherFormTest, FailsNamingTheForm) {
    TiffPage page = grayPage(16, 8);
    GetParam().change(page);
    const Bytes bytes = tiffInMemory({page});
    ::testing::internal::CaptureStderr();
    try {
        TiffReader reader(InputFile::fromBytes(bytes, "/pictures/other.tif"));
        ADD_FAILURE() << "the header step accepted the file";
    } catch (const InvalidPicture& error) {
        // The file is a proper TIFF of an unread form, so it must be reported by a CodecError
        // other than InvalidPicture.
        ADD_FAILURE() << "an invalid picture: " << error.what();
    } catch (const CodecError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("\"/pictures/other.tif\" is a TIFF picture of a form Lumivex does "
                            "not read"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, TiffOtherFormTest, ::testing::ValuesIn(kOtherForms),
                         [](const auto& info) { return std::string(info.param.name); });

// The first strip's offset in a one-strip picture, to cut the file inside its pixels.
Bytes lzwGray() {
    // The sound file that the damage cases start from: 40 rows at 8 to a strip ask for five LZW
    // strips.
    TiffPage page = grayPage(60, 40);
    page.compression = COMPRESSION_LZW;
    page.rowsPerStrip = 8;
    return tiffInMemory({page});
}

// The picture's sides in the first directory, rewritten (a little-endian file from libtiff).
Bytes withSides(Bytes bytes, std::uint32_t width, std::uint32_t height) {
    // Bytes 4 to 7 of the header hold the offset of the first directory. It begins with a 2-byte
    // entry count, followed by entries of 12 bytes: tag, type, count and, from byte 8 of the
    // entry, the value.
    const std::uint32_t directory = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    const int entries = bytes[directory] | bytes[directory + 1] << 8;
    for (int i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + 12 * static_cast<std::size_t>(i);
        const int tag = bytes[at] | bytes[at + 1] << 8;
        const int type = bytes[at + 2] | bytes[at + 3] << 8;
        // Zero marks an entry to leave alone, so this cannot set a side to 0.
        const std::uint32_t value = tag == TIFFTAG_IMAGEWIDTH    ? width
                                    : tag == TIFFTAG_IMAGELENGTH ? height
                                                                 : 0;
        if (value != 0) {
            // A SHORT fills only the first two bytes of the value field, so a side stored that way
            // must stay below 65536. For 20000, which is 0x4E20, the bytes written are 0x20 and
            // 0x4E.
            const int bytesOfValue = type == TIFF_SHORT ? 2 : 4;
            for (int b = 0; b < bytesOfValue; ++b) {
                bytes[at + 8 + b] = static_cast<std::uint8_t>(value >> (8 * b));
            }
        }
    }
    return bytes;
}

enum class Step { Header, Decoding };

// One way to spoil the sound file. The damage function gets its bytes and may ignore them to
// return others; step says where the failure is due, and invalidPicture which kind of error it
// must be.
struct DamageCase {
    const char* name;
    Bytes (*damage)(Bytes);
    Step step;
    bool invalidPicture;
    const char* message;
};

// CutInPixels cuts nothing off: it declares 400 rows where 40 were written, so the header is
// accepted and decoding runs out of strips. The cases with larger sides must fail before an image
// is made, the first for the file's length and the second for memory.
const DamageCase kDamage[] = {
    {"NotTiff", [](Bytes) { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}; }, Step::Header, true,
     "is not a TIFF picture"},
    {"Empty", [](Bytes) { return Bytes{}; }, Step::Header, true, "is not a TIFF picture"},
    {"CutInDirectory", [](Bytes b) { return Bytes(b.begin(), b.begin() + 12); }, Step::Header, true,
     "is not a TIFF picture"},
    {"CutInPixels", [](Bytes b) { return withSides(b, 60, 400); }, Step::Decoding, false,
     "damaged or cut-short TIFF file"},
    {"BrokenLzwData",
     [](Bytes b) {
         // The first 8 bytes stay whole because they lead to the directory; the damage has to be
         // met in the pixel data, not at the header.
         for (std::size_t i = 8; i < 200; ++i) {
             b[i] = static_cast<std::uint8_t>(hashed(static_cast<int>(i), 0, 0));
         }
         return b;
     },
     Step::Decoding, false, "damaged or cut-short TIFF file"},
    {"SidesFarLargerThanTheFile", [](Bytes b) { return withSides(b, 20000, 20000); }, Step::Header,
     false, "is too short for the TIFF picture it declares"},
    {"SidesBeyondMemory", [](Bytes b) { return withSides(b, 60000, 60000); }, Step::Header, false,
     "Out of memory"},
    // A few thousand pixels of 65535 samples each: one row is more than 4 GiB, though the picture
    // is small and the file long enough for LZW to unpack it.
    {"RowBeyondMemory",
     [](Bytes) {
         TiffPage page = grayPage(1, 1);
         page.bits = 16;
         page.samples = 65535;
         page.compression = COMPRESSION_LZW;
         // The page is built with one pixel and then declared 40000 wide, which avoids producing
         // the row: 40000 * 65535 samples * 2 bytes is 5,242,800,000 bytes. The 2 MiB added below
         // keep the file from being refused as too short first.
         Bytes bytes = withSides(tiffInMemory({page}), 40000, 1);
         bytes.resize(bytes.size() + (std::size_t{2} << 20));
         return bytes;
     },
     Step::Header, false, "Out of memory"},
};

class TiffDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(TiffDamageTest, FailsCleanlyNamingTheFileAndPrintsNothing) {
    const DamageCase& damage = GetParam();
    const Bytes bytes = damage.damage(lzwGray());
    const std::string name = "/pictures/damaged.tif";
    ::testing::internal::CaptureStderr();
    try {
        TiffReader reader(InputFile::fromBytes(bytes, name));
        // Only a case whose damage lies in the pixels may get this far; one meant for the header
        // should have thrown in the constructor.
        ASSERT_EQ(damage.step, Step::Decoding) << "the header step accepted the file";
        Image image(reader.width(), reader.height());
        reader.decodeInto(image);
        ADD_FAILURE() << "the damaged file decoded";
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
    // By default libtiff prints its errors and warnings to stderr, so an empty capture shows that
    // they were kept from it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, TiffDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiffReaderTest, ReadsARealFileAsItsBytes) {
    const testing::ScratchFolder folder;
    const std::string path = folder.file("picture.tif");
    const Bytes bytes = lzwGray();
    testing::writeBytes(path, bytes);
    // The braces matter: with parentheses the line would declare a function taking an InputFile
    // named path.
    TiffReader reader{InputFile(path)};
    Image image(reader.width(), reader.height());
    reader.decodeInto(image);
    EXPECT_EQ(image, decoded(bytes));
}

}  // namespace
}  // namespace lumivex
