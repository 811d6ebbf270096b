#include "gui/frame_placement.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace lumivex {

// Watches the X server's notices that the frame extents of the window changed. It exists only
// where the program runs on X.
class FramePlacement::ExtentsWatch : public QAbstractNativeEventFilter {
  public:
    ExtentsWatch(FramePlacement& owner, xcb_connection_t* connection)
        : owner_(owner), connection_(connection), atom_(internAtom("_NET_FRAME_EXTENTS")) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ExtentsWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    ExtentsWatch(const ExtentsWatch&) = delete;
    ExtentsWatch& operator=(const ExtentsWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (atom_ == XCB_ATOM_NONE || eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        // A window manager also changes the extents when it lets go of a window that hides:
        // such a report, handled late, would move the window's next showing.
        const WId window = owner_.window_.internalWinId();
        if (window == 0 || change->window != window || change->atom != atom_ ||
            change->state != XCB_PROPERTY_NEW_VALUE || !owner_.window_.isVisible()) {
            return false;
        }
        if (const std::optional<QMargins> frame = read(static_cast<xcb_window_t>(window))) {
            // Qt handles the notice after this filter; the window is placed once it has.
            QMetaObject::invokeMethod(
                &owner_, [owner = &owner_, frame = *frame] { owner->reported(frame); },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    xcb_atom_t internAtom(const char* name) const {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // Four cardinals: left, right, top, bottom.
    std::optional<QMargins> read(xcb_window_t window) const {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 0, window, atom_, XCB_ATOM_CARDINAL, 0, 4);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        std::optional<QMargins> frame;
        if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
            xcb_get_property_value_length(reply) == 4 * 4) {
            const auto* width = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            frame = QMargins(static_cast<int>(width[0]), static_cast<int>(width[2]),
                             static_cast<int>(width[1]), static_cast<int>(width[3]));
        }
        std::free(reply);
        return frame;
    }

    FramePlacement& owner_;
    xcb_connection_t* connection_;
    xcb_atom_t atom_;
};

FramePlacement::FramePlacement(QWidget& window, Place place)
    : QObject(&window), window_(window), place_(std::move(place)) {
    // The offscreen platform may offer an X11 interface too, without a connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr &&
        x11->connection() != nullptr) {
        watch_ = std::make_unique<ExtentsWatch>(*this, x11->connection());
    }
    window.installEventFilter(this);
}

FramePlacement::~FramePlacement() = default;

void FramePlacement::placeNow() {
    const QRect outer = window_.frameGeometry();
    const QRect inner = window_.geometry();
    placedWith_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    awaitingReport_ = watch_ != nullptr;
    place_(placedWith_);
}

void FramePlacement::reported(const QMargins& frame) {
    if (!awaitingReport_) {
        return;
    }
    awaitingReport_ = false;
    if (frame != placedWith_) {
        placedWith_ = frame;
        place_(frame);
    }
}

// A frame reported while the window is hidden, or after the first report of a showing,
// moves nothing: the user may have moved the window since.
bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Hide) {
        awaitingReport_ = false;
    }
    return false;
}

}  // namespace lumivex
