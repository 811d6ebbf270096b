// The bounds on the work a JPEG file may ask for: declared size against file size, the number
// of scans, and the blocks the scans go over; and that a file cut short keeps libjpeg's padding.
#include "codec/jpeg_work_bound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "codec/codec_error.h"
#include "codec/picture.h"
#include "tests/codec_scratch_folder.h"
#include "tests/jpeg_in_memory.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::ScratchFolder;
using testing::writeBytes;

struct Encoding {
    int width = 16;
    int height = 16;
    int components = 3;
    bool progressive = true;
    bool arithmetic = false;
    bool uniform = false;               // one gray level instead of a gradient
    std::vector<jpeg_scan_info> scans;  // libjpeg's script when empty
};

// A smooth picture encoded by libjpeg in memory.
Bytes encoded(const Encoding& encoding) {
    const int components = encoding.components;
    return testing::jpegInMemory(
        encoding.width, encoding.height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
        [&](jpeg_compress_struct& info) {
            if (components == 3) {
                jpeg_set_colorspace(&info, JCS_YCbCr);
                for (int c = 0; c < 3; ++c) {
                    info.comp_info[c].h_samp_factor = 1;
                    info.comp_info[c].v_samp_factor = 1;
                }
            }
            info.arith_code = encoding.arithmetic ? TRUE : FALSE;
            if (!encoding.scans.empty()) {
                info.scan_info = encoding.scans.data();
                info.num_scans = static_cast<int>(encoding.scans.size());
            } else if (encoding.progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [&](int x, int y, int c) {
            return encoding.uniform ? 128 : ((x * components + c) * 5 + y * 3) % 256;
        });
}

// Rewrites the size in the frame header, leaving the data as it is: a file that declares a
// picture far larger than it holds.
Bytes withDeclaredSize(Bytes bytes, int width, int height) {
    for (std::size_t i = 2; i + 9 < bytes.size();) {
        const std::uint8_t marker = bytes[i + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 ||
            marker == 0xCA) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            return bytes;
        }
        i += 2 + static_cast<std::size_t>(bytes[i + 2] << 8 | bytes[i + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// Puts `count` scans without data before the end marker: DC scans of every component, which
// libjpeg reads with a warning and pads with zeros.
Bytes withEmptyScans(Bytes bytes, int count, int components) {
    Bytes scan = {0xFF, 0xDA, 0, static_cast<std::uint8_t>(6 + 2 * components),
                  static_cast<std::uint8_t>(components)};
    for (int c = 0; c < components; ++c) {
        scan.insert(scan.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
    }
    scan.insert(scan.end(), {0, 0, 0});
    Bytes out(bytes.begin(), bytes.end() - 2);  // without the end marker
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), scan.begin(), scan.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

int scanCount(const Bytes& bytes) {
    int scans = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        scans += bytes[i] == 0xFF && bytes[i + 1] == 0xDA;
    }
    return scans;
}

// A legal progressive script of 631 scans: each AC coefficient in a scan of its own, refined
// bit by bit.
std::vector<jpeg_scan_info> scriptOfOneCoefficientPerScan() {
    std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0}, k, k, 0, 9});
    }
    for (int bit = 9; bit > 0; --bit) {
        for (int k = 1; k < 64; ++k) {
            scans.push_back({1, {0}, k, k, bit, bit - 1});
        }
    }
    return scans;
}

// A reader's message about the file at `path`: its quoted name, then `rest`.
std::string aboutFile(const std::string& path, const std::string& rest) {
    std::string message = "\"";
    message += path;
    message += "\"";
    message += rest;
    return message;
}

// What loading and decoding `bytes` as a .jpg file gives: "" on success, else the message.
std::string outcome(const ScratchFolder& folder, const Bytes& bytes) {
    const std::string path = folder.file("picture.jpg");
    writeBytes(path, bytes);
    try {
        Picture picture = loadPicture(path);
        Image image(picture.width(), picture.height());
        picture.decodeInto(image);
        return "";
    } catch (const InvalidPicture& error) {
        return std::string("invalid picture: ") + error.what();
    } catch (const CodecError& error) {
        return error.what();
    }
}

TEST(JpegWorkBoundTest, MoreThan500ScansFailWithTheirOwnMessage) {
    ScratchFolder folder;
    const std::string tooMany =
        aboutFile(folder.file("picture.jpg"),
                  " is a JPEG picture of more than 500 scans; Lumivex reads at most 500");
    const Bytes progressive = encoded({});
    const int own = scanCount(progressive);
    Encoding script;
    script.components = 1;
    script.scans = scriptOfOneCoefficientPerScan();
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"500 scans", withEmptyScans(progressive, 500 - own, 3), ""},
        {"501 scans", withEmptyScans(progressive, 501 - own, 3), tooMany},
        {"600 scans", withEmptyScans(progressive, 600 - own, 3), tooMany},
        {"an encoder's script of 631 scans", encoded(script), tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(folder, c.bytes), c.expected);
    }
}

// The picture's pixels against the file's bytes, before anything is allocated: up to 2^24
// pixels are free, beyond that each byte of file pays for 1024 pixels.
TEST(JpegWorkBoundTest, APictureFarLargerThanItsFileIsRefusedWithTheHeader) {
    ScratchFolder folder;
    const Bytes tiny = encoded({});
    const auto padded = [](Bytes bytes, std::size_t size) {
        bytes.resize(size, 0);  // after the end marker, where libjpeg never looks
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool refused;
    };
    const Case cases[] = {
        {"4096 x 4096 in a few hundred bytes", withDeclaredSize(tiny, 4096, 4096), false},
        {"4097 x 4096 in a few hundred bytes", withDeclaredSize(tiny, 4097, 4096), true},
        {"8192 x 8192 in 65536 bytes", padded(withDeclaredSize(tiny, 8192, 8192), 65536), false},
        {"8192 x 8192 in 65535 bytes", padded(withDeclaredSize(tiny, 8192, 8192), 65535), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("picture.jpg");
        writeBytes(path, c.bytes);
        try {
            loadPicture(path);
            EXPECT_FALSE(c.refused);
        } catch (const InvalidPicture& error) {
            ADD_FAILURE() << "invalid picture: " << error.what();
        } catch (const CodecError& error) {
            EXPECT_TRUE(c.refused) << error.what();
        }
    }
    writeBytes(folder.file("picture.jpg"), withDeclaredSize(tiny, 40000, 35000));
    try {
        loadPicture(folder.file("picture.jpg"));
        ADD_FAILURE() << "loaded";
    } catch (const CodecError& error) {
        EXPECT_EQ(error.what(),
                  aboutFile(folder.file("picture.jpg"),
                            " is too short for a JPEG picture of 40000 x 35000 pixels: " +
                                std::to_string(tiny.size()) +
                                " bytes, where a picture of more than 16777216 pixels needs one "
                                "byte per 1024 pixels"));
    }
}

// A uniform picture coded arithmetically takes almost no bytes, so the free size is what lets
// such a file load at all.
TEST(JpegWorkBoundTest, AnArithmeticCodedUniformPictureLoadsUpToTheFreeSize) {
    ScratchFolder folder;
    Encoding uniform;
    uniform.width = 4096;
    uniform.height = 4096;
    uniform.components = 1;
    uniform.progressive = false;
    uniform.arithmetic = true;
    uniform.uniform = true;
    const Bytes bytes = encoded(uniform);
    ASSERT_LT(bytes.size(), 16384u);  // far more than 1024 pixels a byte
    EXPECT_EQ(outcome(folder, bytes), "");
}

// 4096 x 4096 colour without subsampling: 786432 blocks a scan of all three components, and
// 2^25 blocks of scan work are free to a small file.
TEST(JpegWorkBoundTest, ScansOverALargePictureStopWhenTheirWorkOutgrowsTheFile) {
    ScratchFolder folder;
    const Bytes large = withDeclaredSize(encoded({}), 4096, 4096);
    const std::string tooMuch =
        aboutFile(folder.file("picture.jpg"),
                  " is damaged: its scans go over the picture more often than a JPEG file of " +
                      std::to_string(withEmptyScans(large, 60, 3).size()) + " bytes can need");
    EXPECT_EQ(outcome(folder, withEmptyScans(large, 30, 3)), "");
    EXPECT_EQ(outcome(folder, withEmptyScans(large, 60, 3)), tooMuch);
}

// libjpeg pads a file that ends early and warns; the reader goes on as libjpeg does.
TEST(JpegWorkBoundTest, AFileCutShortDecodesWithWhatItHas) {
    ScratchFolder folder;
    Encoding sequential;
    sequential.width = 64;
    sequential.height = 64;
    sequential.progressive = false;
    const Bytes whole = encoded(sequential);
    writeBytes(folder.file("whole.jpg"), whole);
    writeBytes(folder.file("cut.jpg"), Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    const Image complete = readImage(folder.file("whole.jpg"));
    const Image cut = readImage(folder.file("cut.jpg"));
    ASSERT_EQ(cut.width(), 64);
    EXPECT_EQ(0, std::memcmp(cut.row(0), complete.row(0), complete.rowBytes()));
    EXPECT_NE(0, std::memcmp(cut.row(63), complete.row(63), complete.rowBytes()));
}

}  // namespace
}  // namespace lumivex
