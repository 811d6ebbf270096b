// The bytes every writer gives for a few fixed pictures, pinned as hashes so that a change in the
// code around the writers is seen to leave the files as they were. A deliberate change of a
// format's bytes regenerates the table with DISABLED_PrintTheTable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "codec/picture_formats.h"
#include "codec/picture_metadata.h"
#include "codec/save_format.h"
#include "tests/codec_scratch_folder.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

// Each byte is mixed in before the multiplication, so the order of the bytes matters as well as
// their values. The unsigned product wraps modulo 2^64, which the hash relies on.
std::uint64_t fnv1a(const testing::Bytes& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

struct Pinned {
    const char* picture;
    // "path" and "stream" are the two forms of writePicture, "saveAs" is saveImage, which has rows
    // for bmp and jpg only. The path and stream hashes of a picture and format are equal in the
    // table, as both forms must give the same file.
    const char* route;
    const char* format;
    std::uint64_t hash;
};

// picture, how it was written, format: the FNV-1a hash of the bytes.
constexpr Pinned kPinned[] = {
    {"bilevel", "path", "bmp", 0xe4eb0d6ef9750dc1ull},
    {"bilevel", "path", "jpg", 0x31c77674dff8b4f8ull},
    {"bilevel", "path", "png", 0x94833225e685202bull},
    {"bilevel", "path", "ppm", 0x1c56b01d051799d5ull},
    {"bilevel", "path", "tif", 0xae749997969cc23bull},
    {"bilevel", "saveAs", "bmp", 0xe4eb0d6ef9750dc1ull},
    {"bilevel", "saveAs", "jpg", 0x31c77674dff8b4f8ull},
    {"bilevel", "stream", "bmp", 0xe4eb0d6ef9750dc1ull},
    {"bilevel", "stream", "jpg", 0x31c77674dff8b4f8ull},
    {"bilevel", "stream", "png", 0x94833225e685202bull},
    {"bilevel", "stream", "ppm", 0x1c56b01d051799d5ull},
    {"bilevel", "stream", "tif", 0xae749997969cc23bull},
    {"colour", "path", "bmp", 0xd5022abcc90846cbull},
    {"colour", "path", "jpg", 0x674b6178251c4404ull},
    {"colour", "path", "png", 0x6239b2f46d6c828aull},
    {"colour", "path", "ppm", 0x639115e334878ca2ull},
    {"colour", "path", "tif", 0x09fa84589a09dee5ull},
    {"colour", "saveAs", "bmp", 0xd5022abcc90846cbull},
    {"colour", "saveAs", "jpg", 0x674b6178251c4404ull},
    {"colour", "stream", "bmp", 0xd5022abcc90846cbull},
    {"colour", "stream", "jpg", 0x674b6178251c4404ull},
    {"colour", "stream", "png", 0x6239b2f46d6c828aull},
    {"colour", "stream", "ppm", 0x639115e334878ca2ull},
    {"colour", "stream", "tif", 0x09fa84589a09dee5ull},
    {"gray", "path", "bmp", 0xde43066b7bfbfae4ull},
    {"gray", "path", "jpg", 0x919bf250f7536d3full},
    {"gray", "path", "png", 0xc393e922a2092a50ull},
    {"gray", "path", "ppm", 0x322f1176b53a2d34ull},
    {"gray", "path", "tif", 0x45864581cdad35e3ull},
    {"gray", "saveAs", "bmp", 0xde43066b7bfbfae4ull},
    {"gray", "saveAs", "jpg", 0x919bf250f7536d3full},
    {"gray", "stream", "bmp", 0xde43066b7bfbfae4ull},
    {"gray", "stream", "jpg", 0x919bf250f7536d3full},
    {"gray", "stream", "png", 0xc393e922a2092a50ull},
    {"gray", "stream", "ppm", 0x322f1176b53a2d34ull},
    {"gray", "stream", "tif", 0x45864581cdad35e3ull},
    {"tagged", "path", "bmp", 0x48cd21357866624full},
    {"tagged", "path", "jpg", 0x8297123373cd97a3ull},
    {"tagged", "path", "png", 0xbabcde8eaf761153ull},
    {"tagged", "path", "ppm", 0x623fb8e8a9350935ull},
    {"tagged", "path", "tif", 0x48207cb67c650e48ull},
    {"tagged", "saveAs", "bmp", 0x48cd21357866624full},
    {"tagged", "saveAs", "jpg", 0x2c6a1d97bdd292a5ull},
    {"tagged", "stream", "bmp", 0x48cd21357866624full},
    {"tagged", "stream", "jpg", 0x8297123373cd97a3ull},
    {"tagged", "stream", "png", 0xbabcde8eaf761153ull},
    {"tagged", "stream", "ppm", 0x623fb8e8a9350935ull},
    {"tagged", "stream", "tif", 0x48207cb67c650e48ull},
};

struct TestPicture {
    const char* name;
    Image image;
    PictureMetadata metadata;
};

// The widths 13, 5, 11 and 9 at three bytes a pixel are not multiples of four, so 24-bit BMP rows
// of them need padding bytes, which the hashes then cover too. The random images get fixed seeds
// as their last argument, since the pinned hashes hold only for unchanging pixels.
std::vector<TestPicture> testPictures() {
    PictureMetadata tagged;
    tagged.orientation = 6;
    tagged.iccProfile.assign(40, 0);
    for (std::size_t i = 0; i < tagged.iccProfile.size(); ++i) {
        // A recognizable pattern, not a real profile: the cast keeps the low byte, so entry 24 is
        // 264 - 256 = 8. The 40 values are all different, which makes a shifted or swapped byte
        // change the hash.
        tagged.iccProfile[i] = static_cast<std::uint8_t>(i * 11);
    }
    Image gray = testing::randomImage(11, 7, 5);
    for (int y = 0; y < gray.height(); ++y) {
        std::uint8_t* row = gray.mutableRow(y);
        for (int x = 0; x < gray.width(); ++x) {
            // Assigns from right to left: the first byte of the pixel goes to the third and then
            // to the second, leaving three equal channels.
            row[3 * x + 1] = row[3 * x + 2] = row[3 * x];
        }
    }
    const Image bilevel = testing::blackWhite({"BWWBWBBWW", "WBBWBWWBB", "BBBWWWBBB", "WWWWWWWWW"});
    return {{"colour", testing::randomImage(13, 9, 2), {}},
            {"tagged", testing::randomImage(5, 3, 6), tagged},
            {"gray", gray, {}},
            {"bilevel", bilevel, {}}};
}

// Every file the writers give for the test pictures, by "picture route format".
std::map<std::string, std::uint64_t> writtenHashes() {
    testing::ScratchFolder folder;
    std::map<std::string, std::uint64_t> hashes;
    for (const TestPicture& picture : testPictures()) {
        // A format newly added to the list produces keys that kPinned lacks, so the comparison
        // fails until its rows are added.
        for (PictureFormat format : allPictureFormats()) {
            const std::string name(formatName(format));
            const std::string path = folder.file(std::string(picture.name) + "." + name);
            writePicture(picture.image, format, path, picture.metadata);
            hashes[std::string(picture.name) + " path " + name] = fnv1a(testing::readBytes(path));
            // A file of its own, so the bytes hashed for the stream cannot be those left by the
            // path form.
            const std::string streamed = path + ".streamed";
            std::FILE* stream = std::fopen(streamed.c_str(), "wb");
            // Not an ASSERT, which GoogleTest allows only in functions returning void. Skipping
            // the stream leaves its key out of the map, so the comparison with the table fails as
            // well.
            EXPECT_NE(stream, nullptr);
            if (stream == nullptr) {
                continue;
            }
            writePicture(picture.image, format, stream, picture.metadata);
            // Closing flushes what is still buffered; hashing the file before this could miss its
            // tail.
            std::fclose(stream);
            hashes[std::string(picture.name) + " stream " + name] =
                fnv1a(testing::readBytes(streamed));
        }
        for (auto [format, name] : {std::pair{SaveFormat::Bmp, "bmp"}, {SaveFormat::Jpeg, "jpg"}}) {
            const std::string path = folder.file(std::string(picture.name) + ".saved." + name);
            // No metadata is passed on this route, which is why the "tagged" jpg has another hash
            // here than by path or stream, while its bmp has the same one.
            saveImage(picture.image, path, format);
            hashes[std::string(picture.name) + " saveAs " + name] = fnv1a(testing::readBytes(path));
        }
    }
    return hashes;
}

TEST(OutputBytesTest, EveryWriterGivesThePinnedBytes) {
    std::map<std::string, std::uint64_t> pinned;
    for (const Pinned& entry : kPinned) {
        // Builds the same "picture route format" key as writtenHashes. Comparing whole maps makes
        // the order of the rows irrelevant and reports missing and surplus entries as well as
        // changed hashes.
        pinned[std::string(entry.picture) + " " + entry.route + " " + entry.format] = entry.hash;
    }
    EXPECT_EQ(writtenHashes(), pinned)
        << "after a deliberate change of the bytes, run OutputBytesTest.DISABLED_PrintTheTable "
           "(--gtest_also_run_disabled_tests) and paste its lines over kPinned";
}

// GoogleTest skips names starting with DISABLED_ unless told otherwise. It asserts nothing about
// the hashes, and the map hands them over sorted by key, so the printed rows keep a stable order.
TEST(OutputBytesTest, DISABLED_PrintTheTable) {
    for (const auto& [key, hash] : writtenHashes()) {
        // Splits the key at its two spaces, so no picture, route or format name may contain one.
        // In "gray saveAs bmp" they are at 4 and 11, and the 11 - 4 - 1 = 6 characters between
        // them are the route.
        const std::size_t first = key.find(' ');
        const std::size_t second = key.find(' ', first + 1);
        // Sixteen digits with leading zeros keep the column even, as in 0x09fa84589a09dee5. The
        // cast matches %llx on platforms where std::uint64_t is unsigned long.
        std::printf("    {\"%s\", \"%s\", \"%s\", 0x%016llxull},\n", key.substr(0, first).c_str(),
                    key.substr(first + 1, second - first - 1).c_str(),
                    key.substr(second + 1).c_str(), static_cast<unsigned long long>(hash));
    }
}

}  // namespace
}  // namespace lumivex
