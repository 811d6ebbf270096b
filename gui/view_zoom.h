#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>
#include <optional>

#include "core/image.h"

class QPainter;
class QScrollArea;
class QWidget;

namespace lumivex {

// One zoom factor for the two views of the main window. At 1 each view draws its buffer as a
// plain copy and scrolls by itself; at any other factor the views scroll together, so that the
// same image pixel stands at the same place in both.
class ViewZoom : public QObject {
    Q_OBJECT

  public:
    static constexpr int kViews = 2;

    // `areas[v]` scrolls `surfaces[v]`, which shows `image(v)`.
    ViewZoom(std::array<QScrollArea*, kViews> areas, std::array<QWidget*, kViews> surfaces,
             std::function<const Image&(int view)> image);

    int level() const { return level_; }

    // The size of the surface that shows `image` at the present factor.
    QSize surfaceSize(const Image& image) const;

    // Draws the part `exposed` of view `view`. Below 1 it draws from a reduced copy, made once
    // per change of the buffer.
    void paint(int view, QPainter& painter, const QRect& exposed);

    // The buffer shown by `view` has changed.
    void imageChanged(int view);

    // The image pixel under `surfacePoint` of either surface.
    QPoint imagePoint(QPoint surfacePoint) const;

    // Changes the factor to 2^level, keeping the image pixel under `anchor` (a point of the
    // visible area of `view`) where it is.
    void zoomTo(int level, int view, QPoint anchor);

    void zoomIn();
    void zoomOut();
    void actualSize();
    // The largest factor at which the whole source fits its view.
    void fitToWindow();

  signals:
    void levelChanged(int level);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint centreOf(int view) const;
    void followScroll(int view);

    std::array<QScrollArea*, kViews> areas_;
    std::array<QWidget*, kViews> surfaces_;
    std::function<const Image&(int view)> image_;
    std::array<std::optional<Image>, kViews> reduced_;
    int level_ = 0;
    int wheelDelta_ = 0;
    bool following_ = false;
};

}  // namespace lumivex
