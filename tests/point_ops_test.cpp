#include "core/point_ops.h"

#include <gtest/gtest.h>

#include "core/command.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::pixelAt;
using testing::Rgb;

Rgb applyToPixel(Command command, Rgb colour, int threshold = kDefaultThreshold) {
    return pixelAt(apply(command, testing::uniformImage(1, 1, colour), threshold), 0, 0);
}

TEST(PointOpsTest, InversionWorkedPixels) {
    const struct {
        Rgb in, out;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}},
        {{255, 255, 255}, {0, 0, 0}},
        {{0, 128, 255}, {255, 127, 0}},
        {{10, 20, 30}, {245, 235, 225}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyToPixel(Command::Invert, c.in), c.out);
    }
}

TEST(PointOpsTest, ThresholdAtTheEndsOfTheRange) {
    const struct {
        Rgb in;
        int threshold;
        int level;
    } cases[] = {
        {{1, 0, 0}, 0, 0},   {{0, 1, 0}, 0, 255},         {{0, 0, 4}, 0, 0},
        {{0, 0, 5}, 0, 255}, {{255, 255, 255}, 254, 255}, {{255, 255, 255}, 255, 0},
        {{0, 0, 0}, 0, 0},   {{127, 127, 127}, 127, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyToPixel(Command::Threshold, c.in, c.threshold),
                  (Rgb{c.level, c.level, c.level}))
            << c.in.red << "," << c.in.green << "," << c.in.blue << " at " << c.threshold;
    }
}

TEST(PointOpsTest, EveryPixelIsTransformedBorderIncluded) {
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}}) {
        const Image source = testing::randomImage(width, height, 7);
        const Image inverted = apply(Command::Invert, source);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb p = pixelAt(source, x, y);
                EXPECT_EQ(pixelAt(inverted, x, y), (Rgb{255 - p.red, 255 - p.green, 255 - p.blue}));
            }
        }
    }
}

TEST(PointOpsTest, InvertTwiceGivesTheSource) {
    const Image source = testing::randomImage(37, 11, 3);
    EXPECT_EQ(apply(Command::Invert, apply(Command::Invert, source)), source);
}

TEST(PointOpsTest, ThresholdOfColourEqualsThresholdOfItsGrayVersion) {
    const Image source = testing::randomImage(64, 32, 5);
    for (int t : {0, 50, 127, 200, 255}) {
        EXPECT_EQ(apply(Command::Threshold, source, t),
                  apply(Command::Threshold, apply(Command::Gray, source), t));
    }
}

}  // namespace
}  // namespace lumivex
