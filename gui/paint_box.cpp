#include "gui/paint_box.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace lumivex {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    emit paintRequested(painter, event->rect());
}

QImage wrapImage(const Image& image, const QRect& part) {
    return QImage(image.row(part.top()) + part.left() * Image::kBytesPerPixel, part.width(),
                  part.height(), image.stride(), QImage::Format_BGR888);
}

void drawImage(QPainter& painter, const Image& image, const QRect& exposed) {
    const QRect part = exposed & QRect(0, 0, image.width(), image.height());
    if (part.isEmpty()) {
        return;
    }
    // Wraps only the part drawn, so that whatever conversion drawing needs touches no more.
    painter.drawImage(part.topLeft(), wrapImage(image, part));
}

}  // namespace lumivex
