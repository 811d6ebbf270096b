/*
 * Places a dialog beside its parent at the first showing and brings it back where it was at later
 * ones. showInFront chooses between the two by place_, which hideEvent fills; a first placement
 * waits for showEvent, then runs through FramePlacement's callback. Frame rectangles serve for
 * fitting the screen, while setGeometry takes the area inside the frame.
 */
#include "gui/tool_window.h"

#include <QHideEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "gui/frame_placement.h"

namespace lumivex {

namespace {

// Between the parent's frame and the tool window.
constexpr int kGap = 8;

// The frame's widths as Qt knows them now: none before a window manager has reported them.
QMargins knownFrame(const QWidget& window) {
    // Each margin is the distance between the same edges: an outer left of 100 and an inner left
    // of 108 give 8.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

ToolWindow::ToolWindow(const QString& title, Side side, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      side_(side),
      placement_(
          new FramePlacement(*this, [this](const QMargins& frame) { placeBesideParent(frame); })) {
    setWindowTitle(title);
    setModal(false);
}

void ToolWindow::showInFront() {
    if (!isVisible()) {
        if (place_.isEmpty()) {
            // The size must be settled before the window is placed, since the placement computes
            // the outer rectangle from it.
            adjustSize();
            placing_ = true;
        } else {
            setGeometry(place_);
        }
    }
    show();
    raise();
    activateWindow();
}

// Placed once its native window exists, which knows the frame where the platform draws it.
void ToolWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placing_) {
        // Cleared so that later showings keep the remembered place.
        placing_ = false;
        placement_->placeNow();
    }
}

void ToolWindow::placeBesideParent(const QMargins& frame) {
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr) {
        return;
    }
    const QRect beside = owner->frameGeometry();
    QRect outer({0, 0}, size().grownBy(frame));
    // QRect's right() is the last column inside: a parent frame 800 wide at 0 has 799, so the
    // window starts at 808.
    outer.moveTopLeft(side_ == Side::Right ? QPoint(beside.right() + 1 + kGap, beside.top())
                                           : QPoint(beside.left(), beside.bottom() + 1 + kGap));
    keepOnScreen(outer, frame);
}

void ToolWindow::keepOnScreen(QRect outer, const QMargins& frame) {
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->window()->screen() : nullptr;
    if (screen == nullptr) {
        screen = this->screen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // On a screen too small for the window, the caption stays in view.
    outer.moveTo(
        std::max(std::min(outer.left(), available.right() + 1 - outer.width()), available.left()),
        std::max(std::min(outer.top(), available.bottom() + 1 - outer.height()), available.top()));
    // The size is unchanged, so setGeometry only moves the window and resizeEvent sees no further
    // growth.
    const QRect inner = outer - frame;
    if (inner != geometry()) {
        setGeometry(inner);
    }
}

void ToolWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const QSize was = event->oldSize();
    const QSize now = event->size();
    // The first resize has no valid old size, and shrinking cannot push the frame off the screen.
    if (isVisible() && was.isValid() &&
        (now.width() > was.width() || now.height() > was.height())) {
        const QMargins frame = knownFrame(*this);
        keepOnScreen(QRect(geometry().topLeft(), now) + frame, frame);
    }
}

void ToolWindow::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as on minimizing, and is not a closing.
    if (!event->spontaneous()) {
        place_ = geometry();
    }
    QDialog::hideEvent(event);
}

}  // namespace lumivex
