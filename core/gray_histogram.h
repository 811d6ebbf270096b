#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/image.h"

namespace lumivex {

// How many pixels of an image have each gray value (the gray command's rule, exact).
using GrayHistogram = std::array<std::uint64_t, 256>;

GrayHistogram grayHistogram(const Image& image);

// Otsu's threshold: with the classes g <= T (black) and g > T (white) of the threshold command,
// the T in 0..254 that maximises n0 · n1 · (mean0 - mean1)², computed exactly in integers; the
// smallest such T on ties. Empty when no T puts pixels on both sides.
std::optional<int> otsuThreshold(const GrayHistogram& histogram);

}  // namespace lumivex
