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

void drawImage(QPainter& painter, const Image& image, const QRect& exposed) {
    const QRect part = exposed & QRect(0, 0, image.width(), image.height());
    if (part.isEmpty()) {
        return;
    }
    // Wraps the rows where they are, so that whatever conversion drawing needs touches only
    // the part drawn.
    const QImage pixels(image.row(part.top()) + part.left() * Image::kBytesPerPixel, part.width(),
                        part.height(), image.stride(), QImage::Format_BGR888);
    painter.drawImage(part.topLeft(), pixels);
}

}  // namespace lumivex
