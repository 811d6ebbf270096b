// The tool's BMP and JPEG files are pinned byte for byte: gray and black-and-white results
// stay 24-bit BMP and three-component JPEG whatever the other writers do with such pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/bmp_writer.h"
#include "core/image.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::ScratchFolder;

// 64-bit FNV-1a.
std::uint64_t fingerprint(const Bytes& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

// Smooth ramps and a few hard edges, made by formula so that no library's random numbers enter.
Image fixedPicture() {
    Image image(61, 43);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            testing::setPixel(image, x, y,
                              {(x * 4 + y) % 256, (y * 6 + (x / 8) * 40) % 256,
                               ((x ^ y) * 5 + (x > 30 ? 90 : 0)) % 256});
        }
    }
    return image;
}

TEST(CliUnchangedBytesTest, BmpAndJpegOfColourGrayAndBlackAndWhiteResults) {
    const ScratchFolder folder;
    writeBmp(fixedPicture(), folder.file("in.bmp"));
    struct Case {
        std::string output;
        std::vector<std::string> operations;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"colour.bmp", {}, 0x2a2a952822b59986ull},
        {"colour.jpg", {}, 0xca0961e5a617196aull},
        {"gray.bmp", {"gray"}, 0x800a9d1910b90a0aull},
        {"gray.jpg", {"gray"}, 0x5a93620ef0a79245ull},
        {"edges.jpg", {"gray", "sobel"}, 0x9dbfa83c2cc81f26ull},
        {"binary.bmp", {"threshold:120"}, 0xfc9c9f83301f970eull},
        {"binary.jpg", {"threshold:120", "dilate"}, 0xc9746deebe69394dull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string command =
            "'" LUMIVEX_CLI "' '" + folder.file("in.bmp") + "' '" + folder.file(c.output) + "'";
        for (const std::string& operation : c.operations) {
            command += " " + operation;
        }
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        EXPECT_EQ(fingerprint(testing::readBytes(folder.file(c.output))), c.hash);
    }
}

}  // namespace
}  // namespace lumivex
