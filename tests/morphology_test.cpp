/*
 * Checks dilation and erosion on small pictures drawn as rows of B and W. Dilation turns a pure
 * white pixel black when a pixel directly above, below, left or right is pure black; erosion is
 * the mirror image. Further tests fix the limits of that rule: border pixels, diagonal neighbours,
 * colours one step off black or white, and pictures with nothing to change.
 */
#include "core/morphology.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

using testing::asBlackWhite;
using testing::blackWhite;
using testing::pixelAt;
using testing::Rgb;
using testing::setPixel;
using Rows = std::vector<std::string>;

struct MorphCase {
    const char* name;
    Command command;
    Rows before;
    Rows after;
};

TEST(MorphologyTest, WorkedExamplesAndNeighbourRules) {
    // The square case shows that decisions are read from the source: working in place, the pixel
    // above the centre would already be white and the centre would go too. In the border case the
    // black pixels darken the interior pixel next to them but not their neighbours along the edge.
    const MorphCase cases[] = {
        {"single black pixel grows into a cross",
         Command::Dilate,
         {"WWWWW", "WWWWW", "WWBWW", "WWWWW", "WWWWW"},
         {"WWWWW", "WWBWW", "WBBBW", "WWBWW", "WWWWW"}},
        {"border pixels grow inwards only",
         Command::Dilate,
         {"WWBWW", "WWWWW", "WWWWW", "WWWWB", "WWWWW"},
         {"WWBWW", "WWBWW", "WWWWW", "WWWBB", "WWWWW"}},
        {"square keeps the centre it decided on the source",
         Command::Erode,
         {"WWWWW", "WBBBW", "WBBBW", "WBBBW", "WWWWW"},
         {"WWWWW", "WWWWW", "WWBWW", "WWWWW", "WWWWW"}},
        {"white hole grows into a cross",
         Command::Erode,
         {"BBBBB", "BBBBB", "BBWBB", "BBBBB", "BBBBB"},
         {"BBBBB", "BBWBB", "BWWWB", "BBWBB", "BBBBB"}},
        {"diagonal black neighbours do not dilate",
         Command::Dilate,
         {"WWWWW", "WBWBW", "WWWWW", "WBWBW", "WWWWW"},
         {"WWWWW", "WBBBW", "WBWBW", "WBBBW", "WWWWW"}},
        {"diagonal white neighbours do not erode",
         Command::Erode,
         {"BBBBB", "BWBWB", "BBBBB", "BWBWB", "BBBBB"},
         {"BBBBB", "BWWWB", "BWBWB", "BWWWB", "BBBBB"}},
        {"a two-pixel line inside white vanishes",
         Command::Erode,
         {"WWWWWW", "WWWWWW", "WBBBBW", "WBBBBW", "WWWWWW", "WWWWWW"},
         {"WWWWWW", "WWWWWW", "WWWWWW", "WWWWWW", "WWWWWW", "WWWWWW"}},
    };
    for (const MorphCase& c : cases) {
        EXPECT_EQ(asBlackWhite(apply(c.command, blackWhite(c.before))), c.after) << c.name;
    }
}

TEST(MorphologyTest, PixelsThatAreNeitherPureColourTakeNoPart) {
    // One channel off by one is enough to disqualify a pixel, both as the centre to be changed and
    // as the neighbour that would change it.
    const Rgb nearBlack{1, 0, 0};
    const Rgb nearWhite{255, 255, 254};
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    const struct {
        Command command;
        Rgb centre, neighbour, expected;
    } cases[] = {
        {Command::Dilate, white, nearBlack, white},
        {Command::Dilate, white, {40, 40, 40}, white},
        {Command::Dilate, nearWhite, black, nearWhite},
        {Command::Erode, nearBlack, white, nearBlack},
        {Command::Erode, black, nearWhite, black},
    };
    for (const auto& c : cases) {
        // The centre is surrounded by the neighbour colour on all sides, so if that colour
        // counted, the centre would have to change.
        Image image = testing::uniformImage(3, 3, c.neighbour);
        setPixel(image, 1, 1, c.centre);
        EXPECT_EQ(pixelAt(apply(c.command, image), 1, 1), c.expected);
    }
}

TEST(MorphologyTest, ImagesWithoutTheOtherPureColourAreUnchanged) {
    const Image noBlack = testing::randomImage(20, 20, 1, 256);  // pure black is rare
    Image photo = noBlack;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Random pixels can still come out pure black, and one beside a pure white pixel would
            // make dilation change the picture. Raising them to 1,1,1 removes that chance.
            if (pixelAt(photo, x, y) == Rgb{0, 0, 0}) {
                setPixel(photo, x, y, {1, 1, 1});
            }
        }
    }
    EXPECT_EQ(apply(Command::Dilate, photo), photo);
    for (Rgb uniform : {Rgb{0, 0, 0}, Rgb{255, 255, 255}}) {
        const Image image = testing::uniformImage(6, 4, uniform);
        EXPECT_EQ(apply(Command::Dilate, image), image);
        EXPECT_EQ(apply(Command::Erode, image), image);
    }
}

TEST(MorphologyTest, ErosionUndoesTheDilationOfASinglePixel) {
    const Image dot = blackWhite({"WWWWW", "WWWWW", "WWBWW", "WWWWW", "WWWWW"});
    // The dilated cross loses its four arms, which touch white, and keeps its centre, which does
    // not. This needs a dot away from the edge: beside the border, dilation could not blacken the
    // border pixel and erosion would then remove the dot.
    EXPECT_EQ(apply(Command::Erode, apply(Command::Dilate, dot)), dot);
}

}  // namespace
}  // namespace lumivex
