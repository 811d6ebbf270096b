#pragma once

#include <QWidget>

#include "core/image.h"

namespace lumivex {

// A picture control that draws the picture it holds stretched to its own size; holding none,
// or an empty one, it draws nothing and the parent's background shows.
class PictureBox : public QWidget {
    Q_OBJECT

  public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Give it a picture of the box's own size: then drawing is a plain copy of the pixels.
    void setPicture(Image picture);
    void clear();
    bool hasPicture() const { return hasPicture_; }
    const Image& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Image picture_;
    bool hasPicture_ = false;
};

}  // namespace lumivex
