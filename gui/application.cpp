#include "gui/application.h"

#include <QMessageBox>
#include <exception>

namespace lumivex {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumivex"));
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
