// The windows under a real window manager (openbox in Xvfb, started by
// window_manager_tests.sh): the frame it adds only after mapping, and what it shows again.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/VistrelMainUnit.h"
#include "select/ImageFileSelect.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"

using lumivex::testing::PictureFolder;
using lumivex::testing::Session;

namespace {

constexpr qreal kScale = 96.0 / 120.0;
constexpr int kPatienceMs = 10000;

int scaled(int designPixels) {
    return qRound(designPixels * kScale);
}

QMargins frameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void mainWindowTakesItsDesignOuterSizeCentred();
    void dialogSitsAtTheSamePlaceAtEveryShowing();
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
    QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry(), expected, kPatienceMs);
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
        QRect expected({0, 0}, dialog.frameGeometry().size());
        expected.moveCenter(dialog.screen()->availableGeometry().center());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.frameGeometry(), expected, kPatienceMs);
        dialog.hide();
        QTRY_VERIFY(!dialog.windowHandle()->isExposed());
    }
}

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
