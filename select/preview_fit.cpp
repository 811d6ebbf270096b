#include "select/preview_fit.h"

namespace lumivex {

namespace {

// Single precision and truncation give exactly floor(152 * short / long) for sides below 2^17.
int fitted(int shortSide, int longSide) {
    const float side = static_cast<float>(kPreviewBox) * static_cast<float>(shortSide) /
                       static_cast<float>(longSide);
    return static_cast<int>(side);
}

}  // namespace

QSize previewSize(int width, int height) {
    if (width <= kPreviewBox && height <= kPreviewBox) {
        return {width, height};
    }
    if (width > height) {
        return {kPreviewBox, fitted(height, width)};
    }
    return {fitted(width, height), kPreviewBox};
}

}  // namespace lumivex
