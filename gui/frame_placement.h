#pragma once

#include <QMargins>
#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace lumivex {

// Places a top-level window by its outer frame, which a window manager adds only after the
// window is mapped: an EWMH window manager reports it then in the window's _NET_FRAME_EXTENTS.
// `place` gets the frame's widths on each side (none without a window manager).
class FramePlacement : public QObject {
  public:
    using Place = std::function<void(const QMargins& frame)>;

    FramePlacement(QWidget& window, Place place);
    ~FramePlacement() override;

    // Places the window now, from the frame known so far, and once more when the window
    // manager reports a different frame for this showing.
    void placeNow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ExtentsWatch;

    void reported(int showing, const QMargins& frame);

    QWidget& window_;
    Place place_;
    std::unique_ptr<ExtentsWatch> watch_;
    QMargins placedWith_;
    int showing_ = 0;  // counts the calls of placeNow
    bool awaitingReport_ = false;
    bool mapped_ = false;  // by the window manager, since placeNow
};

}  // namespace lumivex
