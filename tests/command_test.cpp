#include "core/command.h"

#include <gtest/gtest.h>

#include "tests/reference_rules.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

TEST(CommandTest, NamesRoundTripAndUnknownNamesAreRefused) {
    const char* names[] = {"gray",   "threshold", "invert", "median",
                           "dilate", "erode",     "sobel",  "prewitt"};
    ASSERT_EQ(allCommands().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(commandName(allCommands()[i]), names[i]);
        EXPECT_EQ(commandFromName(names[i]), allCommands()[i]);
    }
    EXPECT_EQ(commandFromName("Gray"), std::nullopt);
    EXPECT_EQ(commandFromName(""), std::nullopt);
    EXPECT_FALSE(isNeighbourhood(Command::Threshold));
    EXPECT_TRUE(isNeighbourhood(Command::Prewitt));
}

// Widths on both sides of the kernels' chunk sizes, and content from dense noise to two levels
// (many ties for the median, many pure pixels for the morphology).
TEST(CommandTest, EveryCommandMatchesThePlainRulesOnRandomImages) {
    const int widths[] = {3, 4, 5, 17, 511, 512, 513, 682, 683, 684, 1023, 1024, 1025, 1400};
    const int levels[] = {256, 5, 2};
    unsigned seed = 1;
    for (int width : widths) {
        for (int level : levels) {
            const Image source = testing::randomImage(width, 4, seed++, level);
            for (Command command : allCommands()) {
                for (int threshold : {0, 127, 254}) {
                    if (command != Command::Threshold && threshold != 127) {
                        continue;
                    }
                    ASSERT_EQ(apply(command, source, threshold),
                              testing::referenceApply(command, source, threshold))
                        << commandName(command) << " on " << width << " wide, " << level
                        << " levels, threshold " << threshold;
                }
            }
        }
    }
}

TEST(CommandTest, ThresholdMatchesThePlainRuleAtEveryLevelOnHalfwayColours) {
    // Every colour whose hundredfold sum ends in 50 lies on a threshold boundary for some T.
    Image halfway(256, 64);
    int x = 0;
    int y = 0;
    for (int red = 0; red < 256 && y < 64; red += 3) {
        for (int green = 0; green < 256 && y < 64; green += 7) {
            for (int blue = 0; blue < 256 && y < 64; ++blue) {
                if ((30 * red + 59 * green + 11 * blue) % 100 == 50) {
                    testing::setPixel(halfway, x, y, {red, green, blue});
                    if (++x == 256) {
                        x = 0;
                        ++y;
                    }
                }
            }
        }
    }
    for (int threshold = 0; threshold < 256; ++threshold) {
        ASSERT_EQ(apply(Command::Threshold, halfway, threshold),
                  testing::referenceApply(Command::Threshold, halfway, threshold))
            << "threshold " << threshold;
    }
}

}  // namespace
}  // namespace lumivex
