#include "codec/orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::Rgb;
using testing::setPixel;

// A picture drawn as letters, one string a row; each letter is its own colour.
Image lettered(const std::vector<std::string>& rows) {
    Image image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int letter = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            setPixel(image, x, y, Rgb{letter, 255 - letter, letter / 2});
        }
    }
    return image;
}

TEST(OrientationTest, EachOfTheEightOrientationsShowsTheStoredPictureUpright) {
    // Stored as "abc" over "def"; what a viewer shows for each EXIF orientation.
    const Image stored = lettered({"abc", "def"});
    const std::vector<std::vector<std::string>> shown = {
        {"abc", "def"},      // 1 as stored
        {"cba", "fed"},      // 2 mirrored left to right
        {"fed", "cba"},      // 3 half a turn
        {"def", "abc"},      // 4 mirrored top to bottom
        {"ad", "be", "cf"},  // 5 rows and columns swapped
        {"da", "eb", "fc"},  // 6 a quarter turn clockwise
        {"fc", "eb", "da"},  // 7 swapped and half a turn
        {"cf", "be", "ad"},  // 8 a quarter turn anticlockwise
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        EXPECT_EQ(orientedUpright(stored, orientation),
                  lettered(shown[static_cast<std::size_t>(orientation - 1)]));
    }
}

TEST(OrientationTest, NumbersOutsideOneToEightAndEmptyPicturesStayAsTheyAre) {
    const Image stored = lettered({"ab", "cd", "ef"});
    EXPECT_EQ(orientedUpright(stored, 0), stored);
    EXPECT_EQ(orientedUpright(stored, 9), stored);
    EXPECT_EQ(orientedUpright(Image(), 6), Image());
    const Image tall = orientedUpright(Image(0, 4), 6);
    EXPECT_EQ(tall.width(), 4);
    EXPECT_EQ(tall.height(), 0);
}

}  // namespace
}  // namespace lumivex
