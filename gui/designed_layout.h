#pragma once

#include <QSize>
#include <QtGlobal>

class QScreen;
class QWidget;

namespace lumivex {

// Forms are laid out in pixels at this density.
inline constexpr qreal kDesignDotsPerInch = 120.0;

// The factor from design pixels to the logical pixels of `screen`.
qreal designScale(const QScreen& screen);

QSize scaled(QSize designSize, qreal scale);

// Brings an area laid out at the design density to `scale`: the geometry of its direct
// children, and the font of each widget that carries a "designPixelSize" property (the font's
// height in design pixels). Labels then take the size of their text, and the area gets a
// minimum size that holds every child, so that a scroll area around it scrolls when smaller.
void scaleDesignedArea(QWidget& area, qreal scale);

}  // namespace lumivex
