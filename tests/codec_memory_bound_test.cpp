/*
 * Pins how the limits of a machine, a cgroup and an address space become one bound on picture
 * memory, and how a picture with too long a side is turned away. The first tests feed invented
 * limits, limit texts and a scratch cgroup tree to the functions behind the bound, then compare
 * the bound with the real limits of the process. The later ones build files in memory with one
 * small function per format and hand them to openPictureBySignature, which must throw before
 * decode is called. The last works right at the longest side and compares command results near
 * both ends with those on small crops.
 */
#include "codec/memory_bound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "codec/input_file.h"
#include "codec/picture_formats.h"
#include "core/command.h"
#include "tests/bmp_in_memory.h"
#include "tests/codec_scratch_folder.h"
#include "tests/png_in_memory.h"
#include "tests/test_images.h"
#include "tests/tiff_in_memory.h"

namespace lumivex {
namespace {

using testing::Bytes;
using testing::PngForm;
using testing::pngInMemory;

// The shift is done in 64 bits, so multiples such as 64 * kGiB do not overflow; even 4 * kGiB is
// one more than 32 bits can hold.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// An int, because the format builders and Image take int sides; kLongest + 1 must fit an int as
// well.
constexpr int kLongest = static_cast<int>(kLongestPictureSide);

TEST(MemoryBoundTest, IsHalfTheTightestLimitAndAtMostFourGiB) {
    struct Case {
        const char* name;
        // Filled in the order physical, cgroup, address space. An empty {} is a limit that is not
        // known, while 0 is a known limit and brings the bound down to 0.
        MemoryLimits limits;
        std::uint64_t bound;
    };
    const Case cases[] = {
        {"nothing known", {}, 4 * kGiB},
        {"a small machine", {2 * kGiB, {}, {}}, kGiB},
        {"a large machine", {64 * kGiB, {}, {}}, 4 * kGiB},
        {"a cgroup tighter than the machine", {64 * kGiB, kGiB, {}}, kGiB / 2},
        {"an address space tighter than both", {64 * kGiB, 3 * kGiB, kGiB}, kGiB / 2},
        {"a machine tighter than the cgroup", {2 * kGiB, 16 * kGiB, {}}, kGiB},
        {"an address space of nothing", {64 * kGiB, {}, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For 64, 3 and 1 GiB the tightest is 1 GiB and the bound half of that. For 64 GiB alone
        // the half would be 32 GiB, so the cap of 4 GiB decides.
        EXPECT_EQ(pictureMemoryBound(c.limits), c.bound);
    }
}

TEST(MemoryBoundTest, CgroupLimitFilesGiveBytesOrNone) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> limit;
    };
    // The whole text up to the newline must be a number: "12k" gives none rather than 12, and a
    // number too large for 64 bits gives none rather than a wrapped value. "0" is still a limit,
    // distinct from none.
    const Case cases[] = {
        {"max\n", std::nullopt},
        {"1073741824\n", kGiB},
        {"9223372036854771712\n", 9223372036854771712u},  // version 1's "no limit"
        {"0\n", 0},
        {"", std::nullopt},
        {"12k\n", std::nullopt},
        {"-1\n", std::nullopt},
        {"99999999999999999999999\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCgroupMemoryLimit(c.text), c.limit);
    }
}

// A cgroup is bound by its own limit and by every one above it, in either version of the file
// system; a limit of one version does not hide one of the other.
TEST(MemoryBoundTest, TheCgroupLimitIsTheTightestOnTheGroupsPath) {
    testing::ScratchFolder root;
    const auto limit = [&](const std::string& file, const std::string& text) {
        // The folders must exist before the file is written, since the groups below are nested
        // several levels deep.
        std::filesystem::create_directories(root.path() /
                                            std::filesystem::path(file).parent_path());
        testing::writeBytes(root.file(file), Bytes(text.begin(), text.end()));
    };
    limit("memory.max", "max\n");
    // 2 GiB here against 3 GiB for the app group further down: a process in app is held to the 2
    // GiB of its ancestor, although its own file allows more.
    limit("user/memory.max", "2147483648\n");
    limit("user/session/memory.max", "max\n");
    limit("user/session/app/memory.max", "3221225472\n");
    // Version 1 keeps its groups under a folder for the controller, here memory, and uses another
    // file name; the version 2 files above hang directly from the root.
    limit("memory/memory.limit_in_bytes", "9223372036854771712\n");
    limit("memory/batch/memory.limit_in_bytes", "1073741824\n");
    struct Case {
        const char* groups;
        std::optional<std::uint64_t> limit;
    };
    // A line "0::path" names a version 2 group, the others list version 1 controllers separated by
    // commas. "4:cpu:/user" gives none although user/memory.max exists, because that line does not
    // name the memory controller. With both versions present, 1 GiB from batch beats 2 GiB from
    // user.
    const Case cases[] = {
        {"0::/user/session/app\n", 2 * kGiB},
        {"0::/user/session\n", 2 * kGiB},
        {"0::/\n", std::nullopt},
        {"0::/elsewhere\n", std::nullopt},
        {"5:memory:/batch\n4:cpu,cpuacct:/batch\n", kGiB},
        {"5:cpuset,memory:/\n", 9223372036854771712u},
        {"5:memory:/batch\n0::/user/session/app\n", kGiB},
        {"4:cpu:/user\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        EXPECT_EQ(cgroupMemoryLimit(c.groups, root.path()), c.limit);
    }
}

TEST(MemoryBoundTest, ThisProcessIsBoundByEachOfItsLimits) {
    const MemoryLimits& limits = processMemoryLimits();
    for (const std::optional<std::uint64_t>& limit :
         {limits.physical, limits.cgroup, limits.addressSpace}) {
        if (limit) {
            // Only an upper limit can be asserted on an unknown machine: another of the limits, or
            // the cap, may push the bound lower still.
            EXPECT_LE(pictureMemoryBound(), *limit / 2);
        }
    }
}

// A picture file of each format whose header declares width x height, with as few bytes
// after it as its reader takes.
struct FormatCase {
    const char* name;
    std::function<Bytes(int width, int height)> file;
};

// No row data follows, so the reader has nothing but the two sides to judge by.
Bytes netpbmHeader(int width, int height) {
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    return Bytes(header.begin(), header.end());
}

Bytes emptyRunLengthBmp(int width, int height) {
    return testing::runLengthBmp(width, height, {0, 1});  // end of bitmap
}

// One-bit samples pack eight to a byte and a constant value compresses well, so the file stays
// small even with a side just over the longest.
Bytes bilevelPng(int width, int height) {
    PngForm form;
    form.colourType = SPNG_COLOR_TYPE_GRAYSCALE;
    form.bitDepth = 1;
    return pngInMemory(width, height, form, [](int, int, int) { return 1u; });
}

Bytes bilevelTiff(int width, int height) {
    testing::TiffPage page;
    page.width = width;
    page.height = height;
    page.bits = 1;
    page.samples = 1;
    page.photometric = PHOTOMETRIC_MINISBLACK;
    page.compression = COMPRESSION_LZW;
    page.sample = [](int, int, int) { return 1u; };
    return testing::tiffInMemory({page});
}

// JPEG is not among them: libjpeg itself refuses a side over 65500.
const FormatCase kFormats[] = {
    {"bmp", emptyRunLengthBmp},
    {"png", bilevelPng},
    {"tiff", bilevelTiff},
    {"netpbm", netpbmHeader},
};

TEST(MemoryBoundTest, EveryReaderRefusesASideOverTheLongestBeforeItAllocates) {
    const std::string expected = "a side may be at most " + std::to_string(kLongest) + " pixels";
    for (const FormatCase& format : kFormats) {
        // Each side is exceeded by a single pixel while the other is 1, so it is the length of the
        // side and not the area that has to be refused.
        for (const auto& [width, height] :
             {std::pair(kLongest + 1, 1), std::pair(1, kLongest + 1)}) {
            SCOPED_TRACE(std::string(format.name) + " " + std::to_string(width) + " x " +
                         std::to_string(height));
            const Bytes bytes = format.file(width, height);
            try {
                openPictureBySignature(InputFile::fromBytes(bytes, "side"));
                ADD_FAILURE() << "opened";
            } catch (const InvalidPicture& error) {
                // A refusal of the wrong kind fails too: the header is well formed, and the
                // picture is merely too long to be held.
                ADD_FAILURE() << "invalid picture: " << error.what();
            } catch (const CodecError& error) {
                const std::string what = error.what();
                // rfind with start position 0 can match only at the very beginning, so this
                // compares the prefix.
                EXPECT_EQ(what.rfind("Out of memory: ", 0), 0u) << what;
                EXPECT_NE(what.find(expected), std::string::npos) << what;
            }
        }
    }
    // The fault's own file: a few kilobytes of PNG declaring 760,000,000 pixels a row.
    EXPECT_THROW(checkPictureFitsMemory(760'000'000, 1, "wide.png"), CodecError);
}

// A picture of pure black, pure white and two colours, in an irregular pattern.
const std::vector<spng_plte_entry> kPalette = {
    {0, 0, 0, 255}, {255, 255, 255, 255}, {200, 40, 90, 255}, {20, 180, 130, 255}};

// The x / 5 term shifts the pattern every five columns, so it does not simply repeat every four:
// row 0 starts 0, 3, 2, 1, 0, 0. The result stays within 0 to 3, the entries of kPalette, as long
// as x * 7 + y * 3 + x / 5 fits an int.
std::uint32_t paletteIndex(int x, int y) {
    return static_cast<std::uint32_t>((x * 7 + y * 3 + x / 5) % 4);
}

Bytes palettePng(int width, int height) {
    PngForm form;
    form.colourType = SPNG_COLOR_TYPE_INDEXED;
    form.bitDepth = 2;
    form.palette = kPalette;
    return pngInMemory(width, height, form, [](int x, int y, int) { return paletteIndex(x, y); });
}

// The rectangle must lie inside the image, as nothing here clips it. The uninitialized part is
// filled completely, one row copy after another, at three bytes a pixel.
Image crop(const Image& image, int left, int top, int width, int height) {
    Image part = Image::uninitialized(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(part.mutableRow(y), image.row(top + y) + 3 * static_cast<std::size_t>(left),
                    part.rowBytes());
    }
    return part;
}

// The widest and the tallest picture the sides allow, read and run through every command, under
// the sanitizers too: each command's result at both ends is the same as on a small picture cut
// from there, whose border is the big one's interior.
TEST(MemoryBoundTest, EveryCommandRunsOnTheWidestAndTheTallestPicture) {
    constexpr int kEnd = 40;  // pixels compared at each end
    // Three pixels across leave one middle line with neighbours on both sides, so commands meet
    // interior pixels as well as borders.
    for (const auto& [width, height] : {std::pair(kLongest, 3), std::pair(3, kLongest)}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes bytes = palettePng(width, height);
        const Image picture = openPictureBySignature(InputFile::fromBytes(bytes, "big")).decode();
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), height);
        // The far corner has the largest offsets of the picture, where a position computed too
        // narrowly would show.
        const std::uint32_t lastIndex = paletteIndex(width - 1, height - 1);
        const spng_plte_entry& lastColour = kPalette[lastIndex];
        EXPECT_EQ(testing::pixelAt(picture, width - 1, height - 1),
                  (testing::Rgb{lastColour.red, lastColour.green, lastColour.blue}));
        const bool wide = width > height;
        const int length = wide ? width : height;
        // Cuts count pixels along the long side starting at from and keeps the short side whole,
        // so the comparisons below read the same for both shapes.
        const auto end = [&](const Image& image, int from, int count) {
            return wide ? crop(image, from, 0, count, height) : crop(image, 0, from, width, count);
        };
        for (Command command : allCommands()) {
            SCOPED_TRACE(std::string(commandName(command)));
            const Image result = apply(command, picture);
            const Image first = apply(command, end(picture, 0, kEnd));
            const Image last = apply(command, end(picture, length - kEnd, kEnd));
            // The crop holds pixels 0 to 39, but its pixel 39 is a border that the big picture
            // does not have there, so only the first 39 are compared.
            EXPECT_EQ(end(result, 0, kEnd - 1), end(first, 0, kEnd - 1));
            // The mirror case: the crop starts at length - 40 and its pixel 0 is the false border,
            // so its pixel 1 lines up with length - 39 of the full result.
            EXPECT_EQ(end(result, length - kEnd + 1, kEnd - 1), end(last, 1, kEnd - 1));
        }
    }
}

}  // namespace
}  // namespace lumivex
