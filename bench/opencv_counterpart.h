#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/command.h"
#include "core/image.h"

namespace lumivex::bench {

// A Mat header over the image's rows, without a copy.
inline cv::Mat matView(const Image& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<std::uint8_t*>(image.row(0)),
                   static_cast<std::size_t>(image.stride()));
}

// OpenCV's nearest equivalent of each command: what the benchmarks set beside ours, and what a
// test checks against ours inside the border. Black is our foreground, so our dilation is
// OpenCV's erosion (a minimum over the cross) and our erosion its dilation. OpenCV's gray and
// threshold write one byte a pixel.
class OpencvCounterpart {
  public:
    void run(Command command, const cv::Mat& source, cv::Mat& result) {
        switch (command) {
            case Command::Gray:
                cv::cvtColor(source, result, cv::COLOR_BGR2GRAY);
                break;
            case Command::Threshold:
                cv::cvtColor(source, gray_, cv::COLOR_BGR2GRAY);
                cv::threshold(gray_, result, kDefaultThreshold, 255, cv::THRESH_BINARY);
                break;
            case Command::Invert:
                cv::bitwise_not(source, result);
                break;
            case Command::Median:
                cv::medianBlur(source, result, 3);
                break;
            case Command::Dilate:
                cv::erode(source, result, cross_);
                break;
            case Command::Erode:
                cv::dilate(source, result, cross_);
                break;
            case Command::Sobel:
                cv::Sobel(source, vertical_, CV_8U, 0, 1);
                cv::Sobel(source, horizontal_, CV_8U, 1, 0);
                cv::max(vertical_, horizontal_, result);
                break;
            case Command::Prewitt:
                cv::filter2D(source, vertical_, CV_8U, prewittVertical_);
                cv::filter2D(source, horizontal_, CV_8U, prewittHorizontal_);
                cv::max(vertical_, horizontal_, result);
                break;
        }
    }

  private:
    const cv::Mat cross_ = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
    const cv::Mat prewittVertical_ = (cv::Mat_<float>(3, 3) << -1, -1, -1, 0, 0, 0, 1, 1, 1);
    const cv::Mat prewittHorizontal_ = (cv::Mat_<float>(3, 3) << 1, 0, -1, 1, 0, -1, 1, 0, -1);
    cv::Mat vertical_, horizontal_, gray_;
};

}  // namespace lumivex::bench
