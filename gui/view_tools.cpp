/*
 * Turns the View menu's actions, and mouse and key events from both views, into calls on one
 * shared zoom and two tool windows. Mouse events are caught on the paint surfaces, whose
 * coordinates the zoom converts to image pixels for the inspector; key presses are caught on the
 * scroll areas before these can scroll. After a buffer changes, imageChanged must be called for
 * its view, or the zoom can go on drawing an outdated reduced copy.
 */
#include "gui/view_tools.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

#include "gui/application.h"
#include "gui/histogram_window.h"
#include "gui/pixel_inspector.h"
#include "gui/view_zoom.h"

namespace lumivex {

ViewTools::ViewTools(const ViewControls& controls, std::function<const Image&(int view)> image,
                     QWidget* window)
    : controls_(controls),
      zoom_(std::make_unique<ViewZoom>(controls.areas, controls.surfaces, image)),
      inspector_(new PixelInspector(image, window)),
      histogram_(new HistogramWindow(controls.threshold, image, window)) {
    const auto run = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, [handler] { runHandler(handler); });
    };
    run(controls.zoomIn, [this] { zoom_->zoomIn(); });
    run(controls.zoomOut, [this] { zoom_->zoomOut(); });
    run(controls.actualSize, [this] { zoom_->actualSize(); });
    run(controls.fitToWindow, [this] { zoom_->fitToWindow(); });
    run(controls.pixelInspector, [this] { inspector_->showInFront(); });
    run(controls.histogram, [this] { histogram_->showInFront(); });
    for (int view = 0; view < 2; ++view) {
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // show nothing.
        controls.surfaces[view]->setMouseTracking(true);
        controls.surfaces[view]->installEventFilter(this);
        controls.areas[view]->installEventFilter(this);
    }
}

// The tool windows are the main window's children, which it deletes itself.
ViewTools::~ViewTools() = default;

QSize ViewTools::surfaceSize(const Image& image) const {
    return zoom_->surfaceSize(image);
}

void ViewTools::paint(int view, QPainter& painter, const QRect& exposed) {
    zoom_->paint(view, painter, exposed);
}

void ViewTools::imageChanged(int view) {
    zoom_->imageChanged(view);
    inspector_->imageChanged();
    histogram_->imageChanged(view);
}

// The mouse over a view shows its pixel in the inspector, a click pins it there, and while it is
// pinned the arrow keys in a view move it instead of scrolling.
bool ViewTools::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool surface = watched == controls_.surfaces[0] || watched == controls_.surfaces[1];
    if (surface && (type == QEvent::MouseMove || type == QEvent::MouseButtonPress)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // The position is relative to the surface, not to its visible area, so it already includes
        // the scrolling; at level 2, (13, 5) gives pixel (3, 1).
        const QPoint at = zoom_->imagePoint(mouse->position().toPoint());
        if (type == QEvent::MouseMove) {
            inspector_->hover(at);
        } else if (mouse->button() == Qt::LeftButton && inspector_->isVisible()) {
            inspector_->pin(at);
        }
    } else if (!surface && type == QEvent::KeyPress && inspector_->isVisible()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // In the order of Qt's consecutive key codes, left, up, right, down: Key_Right - Key_Left
        // is 2 and picks {1, 0}.
        const QPoint steps[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        if (key->key() >= Qt::Key_Left && key->key() <= Qt::Key_Down &&
            key->modifiers() == Qt::NoModifier &&
            inspector_->movePinned(steps[key->key() - Qt::Key_Left])) {
            // Consumed only when movePinned returns true; otherwise the key goes on to the scroll
            // area.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumivex
