#pragma once

#include <QApplication>
#include <QString>

namespace lumivex {

// The application object. An exception that leaves an event handler ends here: its text is
// shown in the error box and the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's error box: the failure's text and an OK button, modal.
    static void reportError(const QString& message);
};

}  // namespace lumivex
