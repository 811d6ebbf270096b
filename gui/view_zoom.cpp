/*
 * Keeps one level for both views and derives from it the surface sizes, the drawing and the
 * mapping from surface to image points. Menu steps, the fit and the Ctrl wheel all go through
 * zoomTo, which works out the scroll positions, resizes and scrolls both surfaces and then emits
 * levelChanged. Scroll bar changes come back through followScroll, where following_ stops the
 * views from answering each other. Reduced copies are made by the first paint that needs them and
 * dropped when the level or buffer changes.
 */
#include "gui/view_zoom.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "gui/paint_box.h"
#include "gui/zoom.h"

namespace lumivex {

namespace {

// One notch of a wheel.
constexpr int kWheelStep = 120;

// Split by sign because shifting by a negative count is undefined: level 3 gives 8, level -3 gives
// 1/8.
qreal factorOf(int level) {
    return level >= 0 ? qreal(1 << level) : 1.0 / qreal(1 << -level);
}

QSize sizeOf(const Image& image) {
    return {image.width(), image.height()};
}

}  // namespace

ViewZoom::ViewZoom(std::array<QScrollArea*, kViews> areas, std::array<QWidget*, kViews> surfaces,
                   std::function<const Image&(int view)> image)
    : areas_(areas), surfaces_(surfaces), image_(std::move(image)) {
    for (int view = 0; view < kViews; ++view) {
        areas_[view]->viewport()->installEventFilter(this);
        for (QScrollBar* bar :
             {areas_[view]->horizontalScrollBar(), areas_[view]->verticalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, [this, view] { followScroll(view); });
        }
    }
}

QSize ViewZoom::surfaceSize(const Image& image) const {
    return zoomedSize(sizeOf(image), level_);
}

void ViewZoom::paint(int view, QPainter& painter, const QRect& exposed) {
    const Image& image = image_(view);
    if (image.empty()) {
        return;
    }
    if (level_ == 0) {
        drawImage(painter, image, exposed);
    } else if (level_ < 0) {
        if (!reduced_[view]) {
            reduced_[view] = reducedImage(image, level_);
        }
        drawImage(painter, *reduced_[view], exposed);
    } else {
        // enlargedPart needs a rectangle inside the zoomed picture. Only the exposed part is
        // built, as a 1000 x 1000 picture at 32x would be 32000 x 32000.
        const QRect part = exposed & QRect(QPoint(0, 0), surfaceSize(image));
        if (!part.isEmpty()) {
            painter.drawImage(part.topLeft(), enlargedPart(image, level_, part));
        }
    }
}

void ViewZoom::imageChanged(int view) {
    reduced_[view].reset();
}

QPoint ViewZoom::imagePoint(QPoint surfacePoint) const {
    return imagePointAt(surfacePoint, level_);
}

void ViewZoom::zoomTo(int level, int view, QPoint anchor) {
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (level == level_) {
        return;
    }
    const qreal change = factorOf(level) / factorOf(level_);
    std::array<QPoint, kViews> scroll;
    for (int v = 0; v < kViews; ++v) {
        const QPoint at(areas_[v]->horizontalScrollBar()->value(),
                        areas_[v]->verticalScrollBar()->value());
        // The surface point under the anchor is scaled and the anchor taken off again: scroll 100
        // and anchor 50 at twice the factor give 150 * 2 - 50 = 250.
        const QPointF kept = QPointF(at + anchor) * change - QPointF(anchor);
        scroll[v] = kept.toPoint();
    }
    level_ = level;
    {
        // Keeps the scroll bar changes below from starting followScroll while one surface still
        // has its old size.
        const QScopedValueRollback<bool> quiet(following_, true);
        for (int v = 0; v < kViews; ++v) {
            reduced_[v].reset();
            // Resized before scrolling, since a scroll bar clamps its value to a range that
            // depends on this size.
            surfaces_[v]->resize(surfaceSize(image_(v)));
            // Linked views both take the place of the view the anchor is in.
            const QPoint target = level_ != 0 ? scroll[view] : scroll[v];
            areas_[v]->horizontalScrollBar()->setValue(target.x());
            areas_[v]->verticalScrollBar()->setValue(target.y());
            surfaces_[v]->update();
        }
    }
    // A view too small for the place takes what it can; the other follows it.
    followScroll(view);
    emit levelChanged(level_);
}

QPoint ViewZoom::centreOf(int view) const {
    return areas_[view]->viewport()->rect().center();
}

void ViewZoom::zoomIn() {
    zoomTo(level_ + 1, 0, centreOf(0));
}

void ViewZoom::zoomOut() {
    zoomTo(level_ - 1, 0, centreOf(0));
}

void ViewZoom::actualSize() {
    zoomTo(0, 0, centreOf(0));
}

void ViewZoom::fitToWindow() {
    // maximumViewportSize is the space without scroll bars, so bars shown at the present level do
    // not make the fit smaller.
    const int level = fitZoomLevel(sizeOf(image_(0)), areas_[0]->maximumViewportSize());
    zoomTo(level, 0, QPoint(0, 0));
    // zoomTo returns early when the level stays the same, so the views are scrolled to the corner
    // here in either case.
    for (QScrollArea* area : areas_) {
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
    }
}

// While the factor is not 1, the other view scrolls to the same place.
void ViewZoom::followScroll(int view) {
    if (level_ == 0 || following_) {
        return;
    }
    const QScopedValueRollback<bool> quiet(following_, true);
    const QScrollArea* leader = areas_[view];
    QScrollArea* follower = areas_[1 - view];
    follower->horizontalScrollBar()->setValue(leader->horizontalScrollBar()->value());
    follower->verticalScrollBar()->setValue(leader->verticalScrollBar()->value());
}

// Ctrl with the wheel zooms about the pixel under the cursor, one factor a notch.
bool ViewZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) {
        return QObject::eventFilter(watched, event);
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) {
        return QObject::eventFilter(watched, event);
    }
    const int view = watched == areas_[0]->viewport() ? 0 : 1;
    // Fine wheels report parts of a notch, which add up here: three times 50 makes 150, one notch
    // with 30 left over. Division truncates towards zero, so -150 likewise gives -1 and leaves
    // -30.
    wheelDelta_ += wheel->angleDelta().y();
    const int notches = wheelDelta_ / kWheelStep;
    wheelDelta_ -= notches * kWheelStep;
    if (notches != 0) {
        zoomTo(level_ + notches, view, wheel->position().toPoint());
    }
    // Consumed even without a full notch, or the view would scroll while Ctrl is held.
    return true;
}

}  // namespace lumivex
