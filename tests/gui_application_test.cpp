/*
 * Drives the real main window with key presses to check two things: an exception in a menu command
 * ends in a message box with the window still usable, and a closing modal dialog gives the
 * keyboard back to its owner. Modal windows block the code that opens them, so the tests queue a
 * zero timer beforehand, and its callback acts from inside the modal event loop. A fresh form is
 * built and activated before each data row and destroyed after it.
 */
#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/VistrelMainUnit.h"
#include "core/command.h"
#include "gui/application.h"
#include "gui/busy_cursor.h"
#include "tests/test_images.h"

using Failure = std::function<void()>;
// Lets a std::function travel through the QTest data table, so a row can carry the very throw it
// tests.
Q_DECLARE_METATYPE(Failure)

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void exceptionFromAMenuCommandIsReportedAndTheWindowGoesOn_data();
    void exceptionFromAMenuCommandIsReportedAndTheWindowGoesOn();
    void aClosingModalWindowHandsTheKeyboardBack_data();
    void aClosingModalWindowHandsTheKeyboardBack();

  private:
    // Takes the keyboard path a user would: Alt+P opens the menu, G picks the entry. G has to go
    // to the popup, not to the form, hence the wait for the popup.
    void chooseGray1() {
        QTest::keyClick(form_.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_G);
    }

    std::unique_ptr<TVistrelForm> form_;
};

void ApplicationTest::init() {
    // The flag lives outside the form and outlasts it, so it is cleared before the next form is
    // made.
    ClosingFlag.clear();
    form_ = std::make_unique<TVistrelForm>();
    form_->show();
    form_->activateWindow();
    // Key presses reach menu shortcuts in an active window; starting earlier would lose Alt+P.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void ApplicationTest::cleanup() {
    form_.reset();
}

void ApplicationTest::exceptionFromAMenuCommandIsReportedAndTheWindowGoesOn_data() {
    QTest::addColumn<Failure>("fail");
    QTest::addColumn<QString>("message");
    QTest::newRow("runtime error")
        << Failure([] { throw std::runtime_error("磁盘已满 (disk full)"); })
        << "磁盘已满 (disk full)";
    // The wording of bad_alloc is up to the standard library, so the expected text is asked of the
    // same type.
    QTest::newRow("out of memory")
        << Failure([] { throw std::bad_alloc(); }) << QString::fromUtf8(std::bad_alloc().what());
    // A thrown int has no what(), so a fixed text is expected.
    QTest::newRow("not a std::exception") << Failure([] { throw 42; }) << "Unknown error";
}

void ApplicationTest::exceptionFromAMenuCommandIsReportedAndTheWindowGoesOn() {
    QFETCH(Failure, fail);
    QFETCH(QString, message);
    const lumivex::Image source = lumivex::testing::randomImage(30, 20, 11);
    lumivex::workbench->SourceBitmap = source;
    form_->InitialImages();

    // A command handler that fails half-way, with the wait cursor up, run as the window runs
    // its handlers.
    int runs = 0;
    bool failing = true;
    // This handler joins the action beside the window's own. It writes no picture, so the gray
    // result checked at the end must come from the other handler.
    connect(form_->findChild<QAction*>("Gray1"), &QAction::triggered, this, [&] {
        lumivex::runHandler([&] {
            const lumivex::BusyCursor busy;
            ++runs;
            if (failing) {
                fail();
            }
        });
    });

    // The defaults are the failing values: if no box appears, shown stays false and busyCursor
    // stays true.
    struct Seen {
        bool shown = false;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        bool busyCursor = true;
    };
    Seen seen;
    // Queued before the keys are sent, because the box holds up chooseGray1() until someone closes
    // it.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Everything is copied before the click, since the click closes the box.
        seen = {true, box->windowTitle(), box->text(), box->standardButtons(),
                QGuiApplication::overrideCursor() != nullptr};
        box->button(QMessageBox::Ok)->click();
    });
    chooseGray1();

    QVERIFY(seen.shown);
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.title, QString("Lumivex"));
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(!seen.busyCursor, "the wait cursor is gone before the box shows");
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // Offscreen there is no window manager to hand the activation back once the box closes.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    failing = false;
    // Emptied so that a result left by the first run cannot pass for one from the second.
    lumivex::workbench->ResultBitmap = lumivex::Image();
    chooseGray1();
    // The failing run counts too, as the counter rises before the throw: one failed run and one
    // good run make 2.
    QTRY_COMPARE(runs, 2);
    QVERIFY(lumivex::workbench->ResultBitmap == lumivex::apply(lumivex::Command::Gray, source));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void ApplicationTest::aClosingModalWindowHandsTheKeyboardBack_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("rejected") << false;
}

// Offscreen, like X without a window manager, nothing else activates the owner again.
void ApplicationTest::aClosingModalWindowHandsTheKeyboardBack() {
    QFETCH(bool, accept);
    QDialog dialog(form_.get());
    QTimer::singleShot(0, this, [&] {
        // Closing the dialog before it was active would prove nothing, because the form would
        // never have lost the keyboard.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        accept ? dialog.accept() : dialog.reject();
    });
    dialog.exec();
    QTRY_VERIFY(QApplication::activeWindow() == form_.get());
}

// The program's own Application stands in for the plain QApplication that QTEST_MAIN would create.
int main(int argc, char* argv[]) {
    lumivex::Application application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_application_test.moc"
