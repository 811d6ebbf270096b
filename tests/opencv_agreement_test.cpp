// The benchmarks set OpenCV's nearest operations beside ours; on every interior pixel they must
// give the same bytes. On the border they differ by design: OpenCV extends the image there, the
// neighbourhood cycle keeps the source.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench/opencv_counterpart.h"
#include "core/command.h"
#include "tests/test_images.h"

namespace lumivex {
namespace {

cv::Mat opencvResult(Command command, const cv::Mat& source) {
    cv::Mat result;
    bench::OpencvCounterpart().run(command, source, result);
    return result;
}

// The first interior pixel where the two differ, or "" when none does.
std::string firstDifference(const Image& ours, const cv::Mat& theirs) {
    for (int y = 1; y < ours.height() - 1; ++y) {
        const std::uint8_t* a = ours.row(y);
        const std::uint8_t* b = theirs.ptr<std::uint8_t>(y);
        for (int x = 1; x < ours.width() - 1; ++x) {
            for (int k = 0; k < 3; ++k) {
                if (a[3 * x + k] != b[3 * x + k]) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " byte " +
                           std::to_string(k) + ": " + std::to_string(a[3 * x + k]) + " against " +
                           std::to_string(b[3 * x + k]);
                }
            }
        }
    }
    return "";
}

TEST(OpencvAgreementTest, NeighbourhoodCommandsMatchOpencvInside) {
    const struct {
        Command command;
        int levels;  // 2 gives pure black and white pixels, the morphology's domain
    } cases[] = {
        {Command::Median, 256},  {Command::Median, 3},  {Command::Sobel, 256}, {Command::Sobel, 2},
        {Command::Prewitt, 256}, {Command::Prewitt, 2}, {Command::Dilate, 2},  {Command::Erode, 2},
    };
    for (const auto& c : cases) {
        Image source = testing::randomImage(301, 67, 5, c.levels);
        if (c.levels == 2) {
            // Whole pixels of one level: channel-wise levels would make few pure pixels.
            for (int y = 0; y < source.height(); ++y) {
                std::uint8_t* row = source.mutableRow(y);
                for (int x = 0; x < source.width(); ++x) {
                    row[3 * x + 1] = row[3 * x + 2] = row[3 * x];
                }
            }
        }
        EXPECT_EQ(firstDifference(apply(c.command, source),
                                  opencvResult(c.command, bench::matView(source))),
                  "")
            << commandName(c.command) << " on " << c.levels << " levels";
    }
}

}  // namespace
}  // namespace lumivex
