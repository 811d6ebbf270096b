#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace lumivex::testing {

// Drives modal windows from a timer, since a modal exec() blocks the test. Every message box is
// recorded and closed with OK. Each queued action runs once its window is the active modal
// window and has been activated since it was last shown, so that the dialog's own activation
// has run; one thing happens a tick.
class ModalDriver : public QObject {
  public:
    struct Box {
        QString text;
        bool busyCursor;  // the wait cursor was up while the box showed
    };

    ModalDriver() {
        QApplication::instance()->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(5);
    }
    ~ModalDriver() override { QApplication::instance()->removeEventFilter(this); }

    void when(QWidget* window, std::function<void()> action) {
        actions_.push_back({window, std::move(action)});
    }

    // `window` is shown modally, its activation has run and no message box is over it.
    bool idle(QWidget* window) const {
        return QApplication::activeModalWidget() == window && activated_.contains(window);
    }
    bool done() const { return actions_.empty(); }
    const std::vector<Box>& boxes() const { return boxes_; }
    QStringList boxTexts() const {
        QStringList texts;
        for (const Box& box : boxes_) {
            texts << box.text;
        }
        return texts;
    }
    void forgetBoxes() { boxes_.clear(); }
    // A modal window was left waiting for an action and closed by force.
    bool gaveUp() const { return gaveUp_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            if (event->type() == QEvent::WindowActivate) {
                activated_.insert(static_cast<QWidget*>(watched));
            } else if (event->type() == QEvent::Hide) {
                activated_.remove(static_cast<QWidget*>(watched));
            }
        }
        return false;
    }

  private:
    struct Action {
        QWidget* window;
        std::function<void()> run;
    };

    static constexpr qint64 kPatienceMs = 20000;

    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes_.push_back({box->text(), QGuiApplication::overrideCursor() != nullptr});
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (modal == nullptr) {
            waiting_.invalidate();
            return;
        }
        if (!actions_.empty() && actions_.front().window == modal && activated_.contains(modal)) {
            const Action action = std::move(actions_.front());
            actions_.pop_front();
            waiting_.invalidate();
            action.run();
            return;
        }
        if (!waiting_.isValid()) {
            waiting_.start();
        } else if (waiting_.elapsed() > kPatienceMs) {
            gaveUp_ = true;
            modal->close();
        }
    }

    QTimer timer_;
    std::deque<Action> actions_;
    QSet<QWidget*> activated_;
    std::vector<Box> boxes_;
    QElapsedTimer waiting_;
    bool gaveUp_ = false;
};

}  // namespace lumivex::testing
