#pragma once

#include <opencv2/core.hpp>

#include "core/image.h"

namespace lumivex::bench {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Random bytes, or random pure black and pure white pixels when `binary`.
Image randomPicture(bool binary);

// A Mat header over the image's rows, without a copy.
cv::Mat matView(const Image& image);

}  // namespace lumivex::bench
