/*
 * Pins down how a colour becomes its gray level, above all where the weighted sum 0.30 red + 0.59
 * green + 0.11 blue ends in exactly one half. Worked pixels go through the three single-colour
 * functions and then, as one-pixel images, through the Gray and Threshold commands. The wider
 * sweeps build on one another: the software evaluation is held to the native one on halfway
 * colours, and the fast table path is held to the reference on the full colour cube.
 */
#include "core/gray_value.h"

#include <gtest/gtest.h>

#include "core/command.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

// One colour with its expected gray level; whiteAt127 tells whether thresholding at 127 turns it
// white. The comparison is strict: level 127 stays black and 128 becomes white.
struct GrayCase {
    int red, green, blue;
    int gray;
    bool whiteAt127;
};

// Halfway colours included: their results depend on every rounding step.
constexpr GrayCase kWorkedPixels[] = {
    {0, 0, 0, 0, false},        {255, 255, 255, 255, true}, {127, 127, 127, 127, false},
    {128, 128, 128, 128, true}, {128, 128, 127, 128, true}, {0, 255, 0, 150, true},
    {0, 0, 255, 28, false},     {255, 0, 0, 76, false},     {100, 150, 200, 140, true},
    {0, 0, 50, 6, false},       {0, 0, 150, 16, false},     {0, 44, 14, 28, false},
    {0, 45, 45, 32, false},     {0, 5, 5, 3, false},        {0, 50, 0, 29, false},
    {0, 179, 199, 127, false},  {0, 201, 81, 128, true},
};

// Ties follow no simple rule, so the expected values cannot be worked out by rounding half up or
// half to even: (0,0,50) gives 5.5 and becomes 6, while (0,5,5) gives 3.5 and becomes 3.
TEST(GrayValueTest, WorkedPixels) {
    for (const GrayCase& c : kWorkedPixels) {
        SCOPED_TRACE(::testing::Message() << c.red << "," << c.green << "," << c.blue);
        EXPECT_EQ(grayValueReference(c.red, c.green, c.blue), c.gray);
        EXPECT_EQ(grayValueSoftware(c.red, c.green, c.blue), c.gray);
        EXPECT_EQ(grayValue(c.red, c.green, c.blue), c.gray);

        // A one-pixel image takes the same colour through the whole command, so a command that
        // rounds differently from the functions above fails here.
        Image pixel = testing::uniformImage(1, 1, {c.red, c.green, c.blue});
        EXPECT_EQ(testing::pixelAt(apply(Command::Gray, pixel), 0, 0),
                  (testing::Rgb{c.gray, c.gray, c.gray}));
        const int level = c.whiteAt127 ? 255 : 0;
        EXPECT_EQ(testing::pixelAt(apply(Command::Threshold, pixel, 127), 0, 0),
                  (testing::Rgb{level, level, level}));
    }
}

TEST(GrayValueTest, NativeEvaluationIsTheExtendedFormatHere) {
    // The software path is tested against the native one below; both must exist on this machine.
    EXPECT_TRUE(hasNativeExtended());
}

TEST(GrayValueTest, SoftwareEvaluationMatchesNativeOnEveryHalfwayColour) {
    // Without the extended format the native result is no yardstick, so the sweep is skipped; the
    // test before this one then fails and makes the gap visible.
    if (!hasNativeExtended()) {
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    }
    int halfway = 0;
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            for (int blue = 0; blue < 256; ++blue) {
                // Integer hundredths find the ties exactly: (0,0,50) gives 550, remainder 50, a
                // true 5.5. Floating point could miss some of them.
                if ((30 * red + 59 * green + 11 * blue) % 100 != 50) {
                    continue;
                }
                ++halfway;
                ASSERT_EQ(grayValueSoftware(red, green, blue), grayValueNative(red, green, blue))
                    << red << "," << green << "," << blue;
            }
        }
    }
    // Guards the filter itself: a wrong weight would leave few or other colours to compare, and
    // the loop could still pass.
    EXPECT_EQ(halfway, 167836);
}

TEST(GrayValueTest, FastPathMatchesReferenceOnAllColours) {
    // Fetched once, outside a loop of 256 x 256 x 256 = 16,777,216 calls.
    const HalfwayTable& table = halfwayTable();
    for (unsigned red = 0; red < 256; ++red) {
        for (unsigned green = 0; green < 256; ++green) {
            for (unsigned blue = 0; blue < 256; ++blue) {
                const int expected = grayValueReference(
                    static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
                ASSERT_EQ(grayValue(table, red, green, blue), expected)
                    << red << "," << green << "," << blue;
            }
        }
    }
}

TEST(GrayValueTest, EqualChannelsKeepTheirLevel) {
    // The weights add up to 100 hundredths, so equal channels give back their own level and no tie
    // arises.
    for (int level = 0; level < 256; ++level) {
        EXPECT_EQ(grayValue(level, level, level), level);
    }
}

}  // namespace
}  // namespace lumivex
