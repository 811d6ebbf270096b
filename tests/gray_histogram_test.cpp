#include "core/gray_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/gray_value.h"
#include "tests/kernel_variants.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

GrayHistogram histogramOf(std::vector<std::pair<int, std::uint64_t>> levels) {
    GrayHistogram histogram{};
    for (const auto& [level, count] : levels) {
        histogram[level] += count;
    }
    return histogram;
}

GrayHistogram referenceHistogram(const Image& image) {
    GrayHistogram histogram{};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const testing::Rgb pixel = testing::pixelAt(image, x, y);
            ++histogram[grayValueReference(pixel.red, pixel.green, pixel.blue)];
        }
    }
    return histogram;
}

// Widths around the kernel's runs and the four counting tables, with every instruction set,
// and a picture large enough for several bands; the 18 levels make many halfway colours.
TEST(GrayHistogramTest, CountsEveryPixelByItsGrayValue) {
    const std::pair<int, int> sizes[] = {{0, 0},    {1, 1},    {5, 3},    {31, 2},
                                         {1023, 2}, {1024, 1}, {1025, 2}, {2100, 3}};
    for (InstructionSet set : supportedInstructionSets()) {
        const testing::KernelVariant variant{set, StoreInstructions::Cached};
        const testing::UsingKernelVariant using_(variant);
        for (const auto& [width, height] : sizes) {
            const Image image = testing::randomImage(width, height, 11u + width, 18);
            EXPECT_EQ(grayHistogram(image), referenceHistogram(image))
                << variant.name() << ", " << width << " x " << height;
        }
    }
    // Large enough to be counted in bands of rows by several threads, of unequal heights.
    const Image large = testing::randomImage(1501, 2003, 4, 18);
    EXPECT_EQ(grayHistogram(large), referenceHistogram(large));
}

TEST(GrayHistogramTest, StatisticsOfTheCountedLevels) {
    const struct {
        const char* name;
        GrayHistogram histogram;
        GrayStatistics expected;
    } cases[] = {
        {"empty", {}, {0, 0, 0, 0.0, 0.0}},
        {"one pixel", histogramOf({{200, 1}}), {1, 200, 200, 200.0, 0.0}},
        {"one level", histogramOf({{7, 1000}}), {1000, 7, 7, 7.0, 0.0}},
        {"two ends", histogramOf({{0, 1}, {255, 1}}), {2, 0, 255, 127.5, 127.5}},
        {"three levels",
         histogramOf({{10, 1}, {20, 2}, {30, 1}}),
         {4, 10, 30, 20.0, std::sqrt(50.0)}},
        // Counts where a floating sum of squares minus the squared mean would lose the spread.
        {"huge and one apart",
         histogramOf({{100, std::uint64_t{1} << 39}, {101, std::uint64_t{1} << 39}}),
         {std::uint64_t{1} << 40, 100, 101, 100.5, 0.5}},
    };
    for (const auto& c : cases) {
        const GrayStatistics s = grayStatistics(c.histogram);
        EXPECT_EQ(s.count, c.expected.count) << c.name;
        EXPECT_EQ(s.minimum, c.expected.minimum) << c.name;
        EXPECT_EQ(s.maximum, c.expected.maximum) << c.name;
        EXPECT_DOUBLE_EQ(s.mean, c.expected.mean) << c.name;
        EXPECT_DOUBLE_EQ(s.deviation, c.expected.deviation) << c.name;
    }
}

GrayHistogram flat() {
    GrayHistogram histogram;
    histogram.fill(1);
    return histogram;
}

TEST(GrayHistogramTest, OtsuThresholdOfSmallHistograms) {
    const std::uint64_t huge = std::uint64_t{1} << 39;
    const struct {
        const char* name;
        GrayHistogram histogram;
        std::optional<int> expected;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"all one level", histogramOf({{90, 500}}), std::nullopt},
        {"all black", histogramOf({{0, 3}}), std::nullopt},
        {"all white", histogramOf({{255, 3}}), std::nullopt},
        // Every T between two spikes separates them alike: the smallest wins.
        {"two spikes", histogramOf({{10, 100}, {200, 50}}), 10},
        {"black and white", histogramOf({{0, 1}, {255, 1}}), 0},
        {"flat", flat(), 127},
        // 1 · 2 · 150² either way.
        {"tie of three spikes", histogramOf({{0, 1}, {100, 1}, {200, 1}}), 0},
        // A lone bright pixel: the dark pair stays together.
        {"dark pair and one bright", histogramOf({{0, 10}, {1, 10}, {200, 1}}), 1},
        {"spikes and a bridge", histogramOf({{50, 40}, {51, 2}, {52, 1}, {180, 40}}), 52},
        // Counts near the largest picture: the products need all 256 bits.
        {"huge", histogramOf({{0, huge}, {1, huge}, {255, 3}}), 0},
        {"huge ends", histogramOf({{0, huge}, {255, huge}}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(otsuThreshold(c.histogram), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace lumivex
