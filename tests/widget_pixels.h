#pragma once

#include <QImage>
#include <QWidget>
#include <cstring>

#include "core/image.h"

namespace lumivex::testing {

// The pixels a widget shows on screen, children included, as an image.
inline Image shownBy(QWidget* widget) {
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_BGR888);
    Image image = Image::uninitialized(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y) {
        std::memcpy(image.mutableRow(y), shot.constScanLine(y), image.rowBytes());
    }
    return image;
}

}  // namespace lumivex::testing
