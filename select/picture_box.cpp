/*
 * Paints the picture it holds over the whole widget, as a plain copy when the sizes match and as a
 * smooth stretch otherwise.
 */
#include "select/picture_box.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

#include "gui/paint_box.h"

namespace lumivex {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(Image picture) {
    picture_ = std::move(picture);
    // Set for an empty picture too, although paintEvent then draws nothing.
    hasPicture_ = true;
    update();
}

void PictureBox::clear() {
    picture_ = Image();
    hasPicture_ = false;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (picture_.empty()) {
        return;
    }
    QPainter painter(this);
    if (picture_.width() == width() && picture_.height() == height()) {
        // Without scaling, only the area that needs repainting has to be passed on.
        drawImage(painter, picture_, event->rect());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(),
                      wrapImage(picture_, QRect(0, 0, picture_.width(), picture_.height())));
}

}  // namespace lumivex
