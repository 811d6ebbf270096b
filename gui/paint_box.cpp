#include "gui/paint_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace lumivex {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

// Qt restores what a closing window uncovers from its own copy of this window, without a
// repaint, while the owner's picture may have changed in the meantime: the uncovered part
// repaints instead.
bool PaintBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto* closing = static_cast<const QWidget*>(watched);
        if (closing->isWindow() && closing != window()) {
            const QRect covered = closing->frameGeometry();
            update(QRect(mapFromGlobal(covered.topLeft()), covered.size()) & rect());
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
