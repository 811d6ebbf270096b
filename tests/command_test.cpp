#include "core/command.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/gray_value.h"
#include "tests/kernel_variants.h"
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

// Every kernel variant on widths on both sides of its vector, block and chunk sizes (AVX2 needs
// 10 to 13 pixels, AVX-512 24 and 45 for two vectors, point blocks are 32 pixels, chunks up to
// 1024), and content from dense noise to two levels (many ties for the median, many pure pixels
// for the morphology). Nine rows put the rows of odd widths at many alignments, which decide
// where streamed stores begin.
TEST(CommandTest, EveryCommandMatchesThePlainRulesOnRandomImages) {
    const int widths[] = {1,  2,  3,   4,   5,   9,   10,  11,  12,   13,   14,   17,
                          23, 24, 25,  31,  32,  33,  34,  44,  45,   46,   63,   64,
                          65, 97, 511, 512, 513, 682, 683, 684, 1023, 1024, 1025, 1400};
    const int levels[] = {256, 5, 2};
    unsigned seed = 1;
    for (int width : widths) {
        for (int level : levels) {
            const Image source = testing::randomImage(width, 9, seed++, level);
            for (Command command : allCommands()) {
                for (int threshold : {0, 127, 254}) {
                    if (command != Command::Threshold && threshold != 127) {
                        continue;
                    }
                    const Image expected = testing::referenceApply(command, source, threshold);
                    for (const testing::KernelVariant& variant : testing::kernelVariants()) {
                        const testing::UsingKernelVariant using_(variant);
                        ASSERT_EQ(apply(command, source, threshold), expected)
                            << commandName(command) << " (" << variant.name() << ") on " << width
                            << " wide, " << level << " levels, threshold " << threshold;
                    }
                }
            }
        }
    }
}

// Every colour once, in a 4096 x 4096 image: the gray value and the threshold of each variant,
// in bands of each count, against the integer rule with the halfway table, itself checked on
// every colour.
TEST(CommandTest, GrayAndThresholdOfEveryColour) {
    Image colours = Image::uninitialized(4096, 4096);
    for (int y = 0; y < 4096; ++y) {
        std::uint8_t* row = colours.mutableRow(y);
        for (int x = 0; x < 4096; ++x) {
            const int colour = y * 4096 + x;
            row[3 * x] = static_cast<std::uint8_t>(colour);
            row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }
    const HalfwayTable& halfway = halfwayTable();
    const auto byRule = [&](auto rule) {
        Image expected = Image::uninitialized(4096, 4096);
        for (int y = 0; y < 4096; ++y) {
            const std::uint8_t* in = colours.row(y);
            std::uint8_t* out = expected.mutableRow(y);
            for (int x = 0; x < 4096; ++x) {
                const std::uint8_t level = static_cast<std::uint8_t>(
                    rule(grayValue(halfway, in[3 * x + 2], in[3 * x + 1], in[3 * x])));
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = level;
            }
        }
        return expected;
    };
    const auto firstWrongPixel = [](const Image& result, const Image& expected) -> std::string {
        for (int y = 0; y < 4096; ++y) {
            for (int x = 0; x < 4096; ++x) {
                if (testing::pixelAt(result, x, y) != testing::pixelAt(expected, x, y)) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return "";
    };
    const Image gray = byRule([](int level) { return level; });
    const int thresholds[] = {0, 127, 254};
    std::vector<Image> white;
    for (int threshold : thresholds) {
        white.push_back(byRule([threshold](int level) { return level > threshold ? 255 : 0; }));
    }
    for (const testing::KernelVariant& variant : testing::kernelVariants()) {
        const testing::UsingKernelVariant using_(variant);
        for (int threads : testing::kBandThreads) {
            const testing::UsingBands bands(threads);
            const std::string name = variant.name() + ", " + std::to_string(threads) + " threads";
            if (const Image result = apply(Command::Gray, colours); result != gray) {
                ADD_FAILURE() << "gray, " << name << ": " << firstWrongPixel(result, gray);
            }
            for (std::size_t t = 0; t < std::size(thresholds); ++t) {
                if (const Image result = apply(Command::Threshold, colours, thresholds[t]);
                    result != white[t]) {
                    ADD_FAILURE() << "threshold " << thresholds[t] << ", " << name << ": "
                                  << firstWrongPixel(result, white[t]);
                }
            }
        }
    }
}

// Every command in bands of each count, down to bands of one row: heights whose bands begin on
// odd and even rows and end just before the paired rows of the median, widths on both sides of
// the vectors. Each band must give the bytes one sweep gives.
TEST(CommandTest, EveryCommandInBandsMatchesThePlainRules) {
    const std::pair<int, int> sizes[] = {{3, 3},   {5, 4},    {33, 5},  {70, 9},
                                         {46, 10}, {130, 17}, {700, 8}, {1025, 13}};
    unsigned seed = 50;
    for (const auto& [width, height] : sizes) {
        for (int level : {256, 2}) {
            const Image source = testing::randomImage(width, height, seed++, level);
            for (Command command : allCommands()) {
                const Image expected = testing::referenceApply(command, source, 100);
                for (const testing::KernelVariant& variant : testing::kernelVariants()) {
                    const testing::UsingKernelVariant using_(variant);
                    for (int threads : testing::kBandThreads) {
                        const testing::UsingBands bands(threads);
                        ASSERT_EQ(apply(command, source, 100), expected)
                            << commandName(command) << " (" << variant.name() << ") on " << width
                            << " x " << height << ", " << level << " levels, " << threads
                            << " threads";
                    }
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
        const Image expected = testing::referenceApply(Command::Threshold, halfway, threshold);
        for (const testing::KernelVariant& variant : testing::kernelVariants()) {
            const testing::UsingKernelVariant using_(variant);
            ASSERT_EQ(apply(Command::Threshold, halfway, threshold), expected)
                << "threshold " << threshold << ", " << variant.name();
        }
    }
}

// The spare lends its store to the result, except when it is the source itself: the cycle
// would write over the pixels it still reads.
TEST(CommandTest, TheSourceAsItsOwnSpareKeepsItsPixels) {
    const auto source = [] { return testing::randomImage(40, 30, 11); };  // each a sole owner
    for (Command command : allCommands()) {
        SCOPED_TRACE(std::string(commandName(command)));
        Image image = source();
        const Image result = apply(command, image, 100, image);
        EXPECT_EQ(result, testing::referenceApply(command, source(), 100));
        EXPECT_EQ(image, source());

        Image spare = source();
        const std::uint8_t* store = spare.row(0);
        EXPECT_EQ(apply(command, image, 100, spare).row(0), store);
    }
}

}  // namespace
}  // namespace lumivex
