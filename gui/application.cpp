#include "gui/application.h"

#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <exception>

#include "gui/toolkit_translation.h"

namespace lumivex {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumivex"));
    loadToolkitTranslation(*this);
    installEventFilter(this);
}

// Without a window manager nothing gives the keyboard back when a modal window closes: the X
// focus falls to the root window and every key is lost until the user clicks, even though Qt
// may already count the owner as active. With one, the request only confirms what the window
// manager does anyway. A window that took the activation meanwhile keeps it.
bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto* closed = static_cast<QWidget*>(watched);
        QWidget* owner =
            closed->parentWidget() != nullptr ? closed->parentWidget()->window() : nullptr;
        if (closed->isWindow() && closed->windowModality() != Qt::NonModal && owner != nullptr &&
            owner->isVisible() &&
            (activeWindow() == nullptr || activeWindow() == closed || activeWindow() == owner)) {
            owner->activateWindow();
        }
    }
    return QApplication::eventFilter(watched, event);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
    }
    return false;
}

void Application::reportCurrentException() {
    try {
        throw;
    } catch (const std::exception& failure) {
        reportError(QString::fromUtf8(failure.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
}

void Application::reportError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationName(), message, QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

}  // namespace lumivex
