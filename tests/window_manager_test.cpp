// The windows under a real window manager (openbox in Xvfb, started by
// window_manager_tests.sh): the frame it adds only after mapping, and what it shows again.
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/VistrelMainUnit.h"
#include "select/ImageFileSelect.h"
#include "tests/select_modal_driver.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"
#include "tests/test_images.h"

using lumivex::Image;
using lumivex::testing::ModalDriver;
using lumivex::testing::PictureFolder;
using lumivex::testing::Rgb;
using lumivex::testing::Session;

namespace {

constexpr qreal kScale = 96.0 / 120.0;
constexpr int kPatienceMs = 10000;

int scaled(int designPixels) {
    return qRound(designPixels * kScale);
}

// The window's outer frame as the window manager last reported it. QWidget::frameGeometry()
// takes up a new frame only at the window's next move or resize.
QRect outerOf(const QWidget& window) {
    return window.windowHandle()->frameGeometry();
}

QMargins frameOf(const QWidget& window) {
    const QRect outer = outerOf(window);
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// What the X server shows where `widget` is.
Image onScreen(const QWidget& widget) {
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    const QImage shot = widget.screen()
                            ->grabWindow(0, at.x(), at.y(), widget.width(), widget.height())
                            .toImage()
                            .convertToFormat(QImage::Format_BGR888);
    Image image = Image::uninitialized(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y) {
        std::memcpy(image.mutableRow(y), shot.constScanLine(y), image.rowBytes());
    }
    return image;
}

// `image` at the top-left corner of the view, the view's silver around it.
bool viewShows(const QScrollArea& view, const Image& image) {
    const Image shown = onScreen(*view.viewport());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool inImage = x < image.width() && y < image.height();
            const Rgb expected =
                inImage ? lumivex::testing::pixelAt(image, x, y) : Rgb{192, 192, 192};
            if (lumivex::testing::pixelAt(shown, x, y) != expected) {
                return false;
            }
        }
    }
    return true;
}

// Stops the window manager for its lifetime: what the program asks of it meanwhile waits, as
// it does when the window manager is slow on a busy machine.
class HeldWindowManager {
  public:
    HeldWindowManager()
        : pid_(static_cast<pid_t>(std::atoi(qgetenv("LUMIVEX_WINDOW_MANAGER_PID")))) {
        if (pid_ > 0) {
            ::kill(pid_, SIGSTOP);
        }
    }
    ~HeldWindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
        }
    }
    HeldWindowManager(const HeldWindowManager&) = delete;
    HeldWindowManager& operator=(const HeldWindowManager&) = delete;
    bool held() const { return pid_ > 0; }

  private:
    pid_t pid_;
};

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void mainWindowTakesItsDesignOuterSizeCentred();
    void dialogSitsAtTheSamePlaceAtEveryShowing();
    void dialogShownAgainBeforeTheWindowManagerLetItGoSitsInPlace();
    void restoredWindowShowsTheBuffersAsTheyAreNow();
};

void WindowManagerTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
}

void WindowManagerTest::mainWindowTakesItsDesignOuterSizeCentred() {
    PictureFolder folder;
    Session session(folder.path());
    session.showMain();
    TVistrelForm& form = session.main();
    QRect expected({0, 0}, QSize(scaled(1222), scaled(675)));
    expected.moveCenter(form.screen()->availableGeometry().center());
    // Until the window manager has framed it, the window alone is the whole frame geometry.
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(form).top() > 0, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(outerOf(form), expected, kPatienceMs);
}

void WindowManagerTest::dialogSitsAtTheSamePlaceAtEveryShowing() {
    PictureFolder folder;
    Session session(folder.path());
    session.showMain();
    TImageSelectForm& dialog = session.dialog();
    for (int showing = 1; showing <= 3; ++showing) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(frameOf(dialog).top() > 0, kPatienceMs);
        QRect expected({0, 0}, outerOf(dialog).size());
        expected.moveCenter(dialog.screen()->availableGeometry().center());
        QTRY_COMPARE_WITH_TIMEOUT(outerOf(dialog), expected, kPatienceMs);
        dialog.hide();
        QTRY_VERIFY(!dialog.windowHandle()->isExposed());
    }
}

// A window manager clears the frame of a window it lets go. Handled only after the dialog is
// shown again, before the window manager has framed it anew, that notice is no frame of the
// new showing: the window manager is held meanwhile, and the notice is its own.
void WindowManagerTest::dialogShownAgainBeforeTheWindowManagerLetItGoSitsInPlace() {
    PictureFolder folder;
    Session session(folder.path());
    session.showMain();
    TImageSelectForm& dialog = session.dialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(dialog).top() > 0, kPatienceMs);
    QRect expected({0, 0}, outerOf(dialog).size());
    expected.moveCenter(dialog.screen()->availableGeometry().center());
    QTRY_COMPARE_WITH_TIMEOUT(outerOf(dialog), expected, kPatienceMs);
    {
        HeldWindowManager windowManager;
        QVERIFY(windowManager.held());
        dialog.hide();
        dialog.show();
        QCOMPARE(QProcess::execute(
                     "xprop", {"-id", QString::number(dialog.winId()), "-f", "_NET_FRAME_EXTENTS",
                               "32c", "-set", "_NET_FRAME_EXTENTS", "0,0,0,0"}),
                 0);
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(dialog).top() > 0, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(outerOf(dialog), expected, kPatienceMs);
    // A move asked for on the wrong frame reaches the window manager after it framed the
    // dialog again: the dialog sits there only a moment before.
    QTest::qWait(500);
    QCOMPARE(outerOf(dialog), expected);
    dialog.hide();
}

// After a cancelled Open that loaded another picture, only the part of the left view that the
// dialog uncovered shows it; a restore from minimised shows it in the whole view.
void WindowManagerTest::restoredWindowShowsTheBuffersAsTheyAreNow() {
    PictureFolder folder;
    const Image opened = lumivex::testing::randomImage(400, 300, 1);
    const Image previewed = lumivex::testing::randomImage(400, 300, 2);
    folder.bmp("a.bmp", opened);
    folder.bmp("b.bmp", previewed);
    Session session(folder.path());
    session.showMain();
    TVistrelForm& form = session.main();
    const auto* view = session.control<QScrollArea>("ScrollBox1");
    ModalDriver driver;
    driver.when(&session.dialog(), [&] { session.control<QPushButton>("BitBtn1")->click(); });
    form.OpenImageClick();
    driver.when(&session.dialog(), [&] { session.control<QPushButton>("BitBtn2")->click(); });
    form.OpenImageClick();
    QVERIFY(driver.done());
    QVERIFY(lumivex::workbench->SourceBitmap == previewed);
    QTRY_VERIFY_WITH_TIMEOUT(form.windowHandle()->isExposed(), kPatienceMs);
    QVERIFY2(!viewShows(*view, previewed), "the dialog covered the whole picture");

    form.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!form.windowHandle()->isExposed(), kPatienceMs);
    form.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(form.windowHandle()->isExposed(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewShows(*view, previewed), kPatienceMs);
}

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
