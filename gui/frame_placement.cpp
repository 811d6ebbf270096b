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

    // The window manager maps the window only once it has framed it; until then, in this
    // showing, a frame notice may still be the window manager letting go of the last showing,
    // handled late. Each showing's frame is read from that map on, in the order of the notices.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const WId window = owner_.window_.internalWinId();
        if (atom_ == XCB_ATOM_NONE || eventType != "xcb_generic_event_t" || window == 0 ||
            !owner_.awaitingReport_) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY:
                if (static_cast<const xcb_map_notify_event_t*>(message)->window == window) {
                    owner_.mapped_ = true;
                    report(static_cast<xcb_window_t>(window));
                }
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
                if (owner_.mapped_ && change->window == window && change->atom == atom_ &&
                    change->state == XCB_PROPERTY_NEW_VALUE) {
                    report(static_cast<xcb_window_t>(window));
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    void report(xcb_window_t window) const {
        if (const std::optional<QMargins> frame = read(window)) {
            // Qt handles the notice after this filter; the window is placed once it has.
            QMetaObject::invokeMethod(
                &owner_,
                [owner = &owner_, frame = *frame, showing = owner_.showing_] {
                    owner->reported(showing, frame);
                },
                Qt::QueuedConnection);
        }
    }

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
    ++showing_;
    awaitingReport_ = watch_ != nullptr;
    mapped_ = false;
    place_(placedWith_);
}

void FramePlacement::reported(int showing, const QMargins& frame) {
    if (!awaitingReport_ || showing != showing_) {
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
