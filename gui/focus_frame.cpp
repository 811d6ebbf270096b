#include "gui/focus_frame.h"

#include <QEvent>
#include <QFocusFrame>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lumivex {

namespace {

// The view's child: puts the frame around the view at each focus-in and takes it away at
// each focus-out.
class FocusFrameSwitch : public QObject {
  public:
    explicit FocusFrameSwitch(QWidget& view)
        : QObject(&view), view_(view), frame_(new QFocusFrame(view.parentWidget())) {
        frame_->hide();
        view.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_) {
            if (frame_ == nullptr) {
                return false;  // the window is being destroyed
            }
            if (event->type() == QEvent::FocusIn) {
                frame_->setWidget(&view_);
            } else if (event->type() == QEvent::FocusOut) {
                frame_->setWidget(nullptr);
            }
        }
        return false;
    }

  private:
    QWidget& view_;
    QPointer<QFocusFrame> frame_;
};

}  // namespace

void showFocusFrame(QWidget& view) {
    new FocusFrameSwitch(view);
}

}  // namespace lumivex
