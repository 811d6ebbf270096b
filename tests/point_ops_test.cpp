#include "core/point_ops.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/cycle.h"
#include "core/gray_vectors.h"
#include "tests/kernel_variants.h"
#include "tests/reference_rules.h"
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

// Pixels drawn from the colours whose hundredfold sum 30R + 59G + 11B ends in 50 alone, so that
// the kernels settle dozens of halves in each 32-pixel block.
Image halfwayImage(int width, int height, unsigned seed) {
    static const std::vector<Rgb> halves = [] {
        std::vector<Rgb> colours;
        for (int red = 0; red < 256; ++red) {
            for (int green = 0; green < 256; ++green) {
                for (int blue = 0; blue < 256; ++blue) {
                    if ((30 * red + 59 * green + 11 * blue) % 100 == 50) {
                        colours.push_back({red, green, blue});
                    }
                }
            }
        }
        return colours;
    }();
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, halves.size() - 1);
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            testing::setPixel(image, x, y, halves[pick(random)]);
        }
    }
    return image;
}

// The gray kernels go along a row in blocks of 32 pixels and runs of up to 512, whose last is at
// least 32 long: widths on both sides of each, on noise and on halves only, five rows for several
// alignments of the rows' starts.
TEST(PointOpsTest, GrayOfEveryVariantMatchesThePlainRuleAcrossRunWidths) {
    const int widths[] = {31,  32,  33,  63,  64,  65,   479,  480,  481,  511,  512,  513,
                          520, 543, 544, 545, 575, 1023, 1024, 1025, 1055, 1056, 1057, 1600};
    unsigned seed = 1;
    for (int width : widths) {
        for (const Image& source :
             {testing::randomImage(width, 5, seed), halfwayImage(width, 5, seed)}) {
            const Image expected =
                testing::referenceApply(Command::Gray, source, kDefaultThreshold);
            for (const testing::KernelVariant& variant : testing::kernelVariants()) {
                const testing::UsingKernelVariant using_(variant);
                ASSERT_EQ(apply(Command::Gray, source), expected)
                    << variant.name() << " on " << width << " wide, seed " << seed;
            }
        }
        ++seed;
    }
}

#if LUMIVEX_GRAY_VECTORS

// The 64-pixel kernels of the AVX-512 variants built for AVX2, so that a processor without
// AVX-512 runs every step they take; the few instructions of AVX-512 alone have stand-ins there.
struct WideGrayOnAvx2 {
    LUMIVEX_AVX2 void operator()(const std::uint8_t* in, std::uint8_t* out, int width,
                                 StoreInstructions stores) const {
        wide::gray::grayRow<false>(in, out, width, stores);
    }
};

struct WideThresholdOnAvx2 {
    int threshold;

    LUMIVEX_AVX2 void operator()(const std::uint8_t* in, std::uint8_t* out, int width,
                                 StoreInstructions stores) const {
        wide::gray::thresholdRow<false>(in, out, width, threshold, stores);
    }
};

// Widths on both sides of one and two blocks of 64 pixels and of a run of eight, from a row
// shorter than any block on, on noise and on halves only; rows of odd widths start at many
// alignments, which decide the short block before streamed stores. In bands too.
TEST(PointOpsTest, Avx512GrayAndThresholdMatchThePlainRulesBuiltForAvx2AndNatively) {
    if (!testing::supported(InstructionSet::Avx2)) {
        GTEST_SKIP() << "the 64-pixel kernels are built for AVX2 here";
    }
    const int widths[] = {1,   2,   21,  22,  63,  64,  65,  127,  128,  129,
                          511, 512, 513, 575, 576, 577, 600, 1023, 1025, 1601};
    unsigned seed = 100;
    for (int width : widths) {
        for (const Image& source :
             {testing::randomImage(width, 7, seed), halfwayImage(width, 7, seed)}) {
            for (StoreInstructions stores :
                 {StoreInstructions::Cached, StoreInstructions::Streamed}) {
                useStoreInstructions(stores);
                for (int threads : {1, 3}) {
                    const testing::UsingBands bands(threads);
                    const std::string name =
                        std::to_string(width) + " wide, seed " + std::to_string(seed) + ", " +
                        std::to_string(threads) + " threads" +
                        (stores == StoreInstructions::Streamed ? ", streamed" : "");
                    Image spare;
                    ASSERT_EQ(pointCycle(source, spare, WideGrayOnAvx2{}),
                              testing::referenceApply(Command::Gray, source, 0))
                        << "gray, " << name;
                    for (int threshold : {-1, 0, 127, 255}) {
                        ASSERT_EQ(pointCycle(source, spare, WideThresholdOnAvx2{threshold}),
                                  testing::referenceApply(Command::Threshold, source, threshold))
                            << "threshold " << threshold << ", " << name;
                    }
                    if (testing::supported(InstructionSet::Avx512)) {
                        useInstructionSet(InstructionSet::Avx512);
                        ASSERT_EQ(apply(Command::Gray, source),
                                  testing::referenceApply(Command::Gray, source, 0))
                            << "gray on AVX-512, " << name;
                        ASSERT_EQ(apply(Command::Threshold, source, 127),
                                  testing::referenceApply(Command::Threshold, source, 127))
                            << "threshold on AVX-512, " << name;
                        useInstructionSet(supportedInstructionSets().back());
                    }
                }
            }
            useStoreInstructions(std::nullopt);
        }
        ++seed;
    }
}

#endif

}  // namespace
}  // namespace lumivex
