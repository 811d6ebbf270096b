#pragma once

#include <QSize>

namespace lumivex {

// The side of the square the preview fits in, in screen pixels.
inline constexpr int kPreviewBox = 152;

// The preview's size for a width x height picture: a picture larger than the box on either side
// shrinks to 152 on its longer side (the width when both are equal), the other side becoming
// 152 x short / long computed in single precision and cut toward zero; a picture that fits is
// not enlarged.
QSize previewSize(int width, int height);

}  // namespace lumivex
