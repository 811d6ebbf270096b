#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/image.h"

namespace lumivex {

// How many pixels of an image have each gray value (the gray command's rule, exact).
using GrayHistogram = std::array<std::uint64_t, 256>;

GrayHistogram grayHistogram(const Image& image);

// The count, the range, the mean and the standard deviation (of the whole population) of the
// gray values a histogram counts; all zero for an empty one.
struct GrayStatistics {
    std::uint64_t count = 0;
    int minimum = 0;
    int maximum = 0;
    double mean = 0;
    double deviation = 0;
};

GrayStatistics grayStatistics(const GrayHistogram& histogram);

// Otsu's threshold: with the classes g <= T (black) and g > T (white) of the threshold command,
// the T in 0..254 that maximises n0 · n1 · (mean0 - mean1)², computed exactly in integers; the
// smallest such T on ties. Empty when no T puts pixels on both sides.
std::optional<int> otsuThreshold(const GrayHistogram& histogram);

}  // namespace lumivex
