#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "core/image.h"

class QPainter;

namespace lumivex {

// A paint surface without a background of its own: each repaint asks its owner to draw the
// exposed part, and wherever nothing is drawn the parent's background shows through. The part
// that another window uncovers, when it moves or closes, is repainted, and so is the part the
// window system shows again, as when the window is restored.
class PaintBox : public QWidget {
    Q_OBJECT

  public:
    explicit PaintBox(QWidget* parent = nullptr);

  signals:
    // Emitted inside the repaint; `exposed` is the part to draw, in the surface's coordinates.
    void paintRequested(QPainter& painter, const QRect& exposed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The pixels of `part` of `image`, read where they are: valid while `image` lives unwritten.
// `part` lies inside the image and is not empty.
QImage wrapImage(const Image& image, const QRect& part);

// Draws the part of `image` inside `exposed`, its top-left pixel at (0, 0), as a plain copy of
// the pixels. Only that part of the image is read; an empty image draws nothing.
void drawImage(QPainter& painter, const Image& image, const QRect& exposed);

}  // namespace lumivex
