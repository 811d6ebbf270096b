#include "gui/paint_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QImage>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

namespace lumivex {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

// Qt restores what another window uncovers, when it moves or closes, from its own copy of this
// window, without a repaint, while the owner's picture may have changed in the meantime: the
// uncovered part repaints instead.
bool PaintBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The same holds for this window's own pixels when the window system shows them again: on
    // a restore from the task bar, or where another program's window leaves it. Only the
    // expose event says which part that is, through an accessor Qt 6 marks as deprecated.
    if (type == QEvent::Expose && watched == window()->windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<const QExposeEvent*>(event)->region();
        QT_WARNING_POP
        update(exposed.translated(-mapTo(window(), QPoint(0, 0))) & rect());
        return QWidget::eventFilter(watched, event);
    }
    if ((type == QEvent::Hide || type == QEvent::Move) && watched->isWidgetType()) {
        const auto* other = static_cast<const QWidget*>(watched);
        if (other->isWindow() && other != window()) {
            const QRect frame = other->frameGeometry();
            QRegion uncovered;
            if (type == QEvent::Hide) {
                uncovered = frame;
            } else if (other->isVisible()) {  // moved
                const auto* move = static_cast<const QMoveEvent*>(event);
                uncovered = QRegion(frame.translated(move->oldPos() - move->pos())) - frame;
            }
            if (!uncovered.isEmpty()) {
                update(uncovered.translated(mapFromGlobal(QPoint(0, 0))) & rect());
            }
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
