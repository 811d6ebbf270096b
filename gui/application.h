#pragma once

#include <QApplication>
#include <QString>

namespace lumivex {

// The application object and its one error report: a failure's text in a modal box with an
// OK button, after which the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);

    // The last resort for an exception that a handler let through.
    bool notify(QObject* receiver, QEvent* event) override;

    // The application's error box: the failure's text and an OK button, modal.
    static void reportError(const QString& message);

    // Reports the exception being handled; call it inside a catch block.
    static void reportCurrentException();

  protected:
    // A modal window that closes hands the keyboard back to the window it belongs to.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs an event handler and reports a failure that leaves it. Every handler runs through here,
// so that no exception unwinds through Qt's frames, which are built without exception support
// and would skip their own cleanups.
template <class Handler>
void runHandler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        Application::reportCurrentException();
    }
}

}  // namespace lumivex
