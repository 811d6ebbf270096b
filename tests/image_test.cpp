/*
 * Fixes the contract of Image as a value type: copies share their pixels until one of them is
 * written to, a moved-from image is empty, and sizes that cannot be held are refused. Sharing is
 * checked through sharesPixelsWith and through row pointers, since equal pixels alone would not
 * show whether memory was copied or reused.
 */
#include "core/image.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::Rgb;
using testing::setPixel;

TEST(ImageTest, DefaultIsEmpty) {
    const Image image;
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(Image(), image);
}

TEST(ImageTest, NewImageIsWhiteAndRowsHoldThreeBytesAPixel) {
    const Image image(4, 3);
    // Four pixels of three bytes make 12, with no padding at the row's end.
    EXPECT_EQ(image.rowBytes(), 12u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixelAt(image, x, y), (Rgb{255, 255, 255}));
        }
    }
}

TEST(ImageTest, CopiesAreIndependentAfterAWrite) {
    Image original(3, 2);
    Image copy = original;
    EXPECT_TRUE(copy.sharesPixelsWith(original));

    setPixel(copy, 1, 1, {1, 2, 3});
    EXPECT_FALSE(copy.sharesPixelsWith(original));
    EXPECT_EQ(pixelAt(original, 1, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(copy, 1, 1), (Rgb{1, 2, 3}));

    // The separation works both ways: a later write to the original does not reach the copy.
    setPixel(original, 0, 0, {9, 9, 9});
    EXPECT_EQ(pixelAt(copy, 0, 0), (Rgb{255, 255, 255}));
}

TEST(ImageTest, MovedFromImageIsEmpty) {
    Image a(2, 2);
    Image b = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.width(), 0);
    EXPECT_EQ(b.width(), 2);
}

TEST(ImageTest, SetSizeKeepsOverlapAndAddsWhite) {
    Image image = testing::uniformImage(2, 2, {10, 20, 30});
    // One side grows while the other shrinks, so keeping the overlap and filling with white are
    // both tested in a single call.
    image.setSize(3, 1);
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 1);
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixelAt(image, 2, 0), (Rgb{255, 255, 255}));
    image.setSize(0, 0);
    EXPECT_TRUE(image.empty());
}

TEST(ImageTest, SizesWhoseBytesDoNotFitAreRefused) {
    // About 4.6e18 pixels of three bytes come to roughly 1.4e19 bytes, beyond the signed 64-bit
    // range.
    EXPECT_THROW(Image(INT_MAX, INT_MAX), std::length_error);
    EXPECT_THROW(Image(-1, 5), std::length_error);
    EXPECT_THROW(Image::uninitialized(5, -1), std::length_error);
}

TEST(ImageTest, RecycledTakesASoleStoreOfTheRightSizeOnly) {
    Image spare(4, 4);
    const std::uint8_t* store = spare.row(0);
    // Both shapes hold 16 pixels, 48 bytes, so the store fits although width and height differ.
    Image taken = Image::recycled(spare, 2, 8);  // same byte count
    EXPECT_EQ(taken.row(0), store);
    EXPECT_TRUE(spare.empty());

    Image shared(4, 4);
    // A second owner; reusing the store now would overwrite the pixels this image still shows.
    const Image holder = shared;
    Image fresh = Image::recycled(shared, 4, 4);
    EXPECT_FALSE(fresh.sharesPixelsWith(holder));
    EXPECT_TRUE(shared.sharesPixelsWith(holder));  // left as it was

    Image small(1, 1);
    // 3 bytes cannot serve for 48, so a new store is made and the small image is left alone.
    Image other = Image::recycled(small, 4, 4);
    EXPECT_EQ(small.width(), 1);
    EXPECT_EQ(other.width(), 4);
}

}  // namespace
}  // namespace lumivex
