#include "gui/tool_window.h"

#include <QHideEvent>
#include <QScreen>
#include <algorithm>

namespace lumivex {

namespace {

// Between the parent's frame and the tool window.
constexpr int kGap = 8;

}  // namespace

ToolWindow::ToolWindow(const QString& title, Side side, QWidget* parent)
    : QDialog(parent, Qt::Tool), side_(side) {
    setWindowTitle(title);
    setModal(false);
}

void ToolWindow::showInFront() {
    if (!isVisible()) {
        if (place_.isEmpty()) {
            placeBesideParent();
        } else {
            setGeometry(place_);
        }
    }
    show();
    raise();
    activateWindow();
}

void ToolWindow::placeBesideParent() {
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr || owner->screen() == nullptr) {
        return;
    }
    adjustSize();
    const QRect frame = owner->frameGeometry();
    const QRect screen = owner->screen()->availableGeometry();
    QPoint at = side_ == Side::Right ? QPoint(frame.right() + 1 + kGap, frame.top())
                                     : QPoint(frame.left(), frame.bottom() + 1 + kGap);
    at.setX(std::max(std::min(at.x(), screen.right() + 1 - width()), screen.left()));
    at.setY(std::max(std::min(at.y(), screen.bottom() + 1 - height()), screen.top()));
    move(at);
}

void ToolWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        place_ = geometry();
    }
    QDialog::hideEvent(event);
}

}  // namespace lumivex
