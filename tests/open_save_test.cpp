/*
 * Drives the Open and Save As commands of the main window through their real dialogs and checks
 * captions, buffers, the file list and the files written. Before each test a fresh folder receives
 * a.bmp, b.jpg and c.bmp; the test may replace that folder, then calls start() to build a session
 * on it. Because a command does not return until its modal dialog closes, the helpers first hand
 * the driver a callback that works the dialog, and only then choose the menu entry. Teardown runs
 * from the session back to the folder.
 */
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>

#include "codec/picture.h"
#include "core/command.h"
#include "select/file_list_box.h"
#include "tests/select_modal_driver.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"
#include "tests/test_images.h"

using lumivex::Image;
using lumivex::workbench;
using lumivex::testing::ModalDriver;
using lumivex::testing::PictureFolder;
using lumivex::testing::Session;

namespace {

// JPEG does not keep pixels exactly, so tests compare a loaded b.jpg with this decoded copy and
// not with the image it was made from.
Image readBack(const QString& path) {
    return lumivex::readImage(QFile::encodeName(path).toStdString());
}

QStringList entriesOf(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) {
        texts << list.item(row)->text();
    }
    return texts;
}

// What a save is expected to leave on disk. It travels through the test table as an int and is
// cast back in the test.
enum class Written { Bmp, Jpeg, Nothing };

}  // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around every data row. A
// slot whose name ends in _data fills the table for the test of the same name.
class OpenSaveTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openWithOkTakesTheLoadedImage();
    void repeatedOpensWalkThroughTheFolder();
    void cancelStepsTheSelectionBack_data();
    void cancelStepsTheSelectionBack();
    void cancelLeavesAllButSourceBitmap();
    void leftViewStartsAtItsCornerAfterEveryOpen_data();
    void leftViewStartsAtItsCornerAfterEveryOpen();
    void okWithNoFileSelectedKeepsTheCaption();
    void leftViewRepaintsWhatTheDialogUncovered_data();
    void leftViewRepaintsWhatTheDialogUncovered();

    void saveWritesTheFormOfTheExtension_data();
    void saveWritesTheFormOfTheExtension();
    void wrongExtensionMessageNamesThePreviousName();
    void saveBeforeAnyImageWritesAnEmptyFile_data();
    void saveBeforeAnyImageWritesAnEmptyFile();
    void fileThatCannotBeCreatedStopsTheCommand();
    void saveRereadsTheFileListKeepingItsIndex();
    void saveDialogRemembersNameAndFilterAndReplacesWithoutAsking();
    void commandQueuedBeforeTheSaveIsWhatIsWritten();
    void nothingOfTheSaveDialogOutlastsIt();

  private:
    // Call this once the folder has its final contents and before using the accessors below, which
    // dereference the session. Without the reset, make_unique would build the new session before
    // the assignment destroyed the old one.
    void start() {
        session_.reset();  // one main window at a time: its destruction frees the buffers
        session_ = std::make_unique<Session>(folder_->path());
        session_->showMain();
    }
    TImageSelectForm& dialog() const { return session_->dialog(); }
    lumivex::FileListBox& files() const { return session_->files(); }
    QFileDialog& saveDialog() const { return *session_->main().SavePictureDialog1; }

    // Runs Open; while the dialog shows, notes the file it offers and presses OK or Cancel.
    QString open(bool ok) {
        QString offered;
        // Must be registered before the command is chosen, since choose() returns only after the
        // dialog has closed. The callback holds references to locals, so it has to run within this
        // call.
        driver_->when(&dialog(), [&] {
            // Read before the click, because Cancel moves the selection.
            offered = files().fileName();
            session_->control<QPushButton>(ok ? "BitBtn1" : "BitBtn2")->click();
        });
        session_->choose("OpenImage");
        // Only a warning: a failing QVERIFY normally expands to a bare return, which does not fit
        // a function returning a value. The caller's comparisons then show the failure.
        if (!driver_->done()) {
            qWarning("the selection dialog did not show");
        }
        // Offscreen, no window manager hands the activation back.
        session_->main().activateWindow();
        if (!QTest::qWaitForWindowActive(&session_->main())) {
            qWarning("the main window did not become active again");
        }
        // Keeps the part after the last slash; an empty name stays empty.
        return offered.section('/', -1);
    }

    // Runs Save As, entering `name` (in the start folder unless absolute) under `filter`.
    void saveAs(const QString& name, const QString& filter = QString(),
                const std::function<void()>& beforeAccepting = {}) {
        driver_->when(&saveDialog(), [&] {
            // The filter goes first, because Qt's dialog may adjust the extension in the name
            // field when the filter changes. An empty filter keeps the one already selected.
            if (!filter.isEmpty()) {
                saveDialog().selectNameFilter(filter);
            }
            // As the user types it into the name field.
            saveDialog()
                .findChild<QLineEdit*>("fileNameEdit")
                ->setText(name.startsWith('/') ? name : folder_->path(name));
            if (beforeAccepting) {
                beforeAccepting();
            }
            // QFileDialog makes accept() protected while QDialog has it public. The call through
            // the base is still virtual, so the file dialog's own checks and default suffix apply.
            static_cast<QDialog&>(saveDialog()).accept();
        });
        session_->choose("SaveAs");
        if (!driver_->done()) {
            qWarning("the save dialog did not show");
        }
    }

    std::unique_ptr<PictureFolder> folder_;
    std::unique_ptr<ModalDriver> driver_;
    std::unique_ptr<Session> session_;
    // Different seeds and sizes let a comparison tell which picture was loaded. They are made once
    // and shared by all tests, so they must not be modified.
    Image a_ = lumivex::testing::randomImage(300, 200, 1);
    Image b_ = lumivex::testing::randomImage(80, 60, 2);
    Image c_ = lumivex::testing::randomImage(50, 40, 3);
};

void OpenSaveTest::initTestCase() {
    // Every test destroys its main window; without this, closing the last one could make the
    // application quit while later tests still need their event loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

void OpenSaveTest::init() {
    folder_ = std::make_unique<PictureFolder>();
    driver_ = std::make_unique<ModalDriver>();
    folder_->bmp("a.bmp", a_);
    folder_->jpeg("b.jpg", b_);
    folder_->bmp("c.bmp", c_);
}

void OpenSaveTest::cleanup() {
    // Read now because the driver is destroyed below. The check itself comes last: a failing
    // QVERIFY2 returns at once and would skip the teardown.
    const bool gaveUp = driver_->gaveUp();
    session_.reset();
    driver_.reset();
    folder_.reset();
    QVERIFY2(!gaveUp, "a modal window waited in vain and was closed");
}

void OpenSaveTest::openWithOkTakesTheLoadedImage() {
    start();
    QCOMPARE(open(true), QString("a.bmp"));
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-a.bmp"));
    QCOMPARE(LastFileName, folder_->path("a.bmp"));
    // OK copies the picture into all five buffers. BMP is lossless, so they can be compared with
    // the generated image directly.
    for (const Image* buffer :
         {&workbench->SourceBitmap, &workbench->ResultBitmap, &workbench->WorkBitmap,
          &workbench->OutputBitmap, &workbench->PrimitiveBitmap}) {
        QVERIFY(*buffer == a_);
    }
    QCOMPARE(session_->control("PaintBox1")->size(), QSize(300, 200));
    QCOMPARE(session_->control("PaintBox2")->size(), QSize(300, 200));
    QVERIFY(driver_->boxes().empty());
}

void OpenSaveTest::repeatedOpensWalkThroughTheFolder() {
    start();
    QStringList captions;
    // Four opens on three files: each OK makes the next dialog offer the following file, until the
    // fourth has nowhere to go, stays on c.bmp, and the run ends with a single beep.
    for (int i = 0; i < 4; ++i) {
        open(true);
        captions << session_->main().windowTitle();
    }
    QCOMPARE(captions,
             QStringList({"Lumivex-a.bmp", "Lumivex-b.jpg", "Lumivex-c.bmp", "Lumivex-c.bmp"}));
    QCOMPARE(session_->beeps(), 1);
    QVERIFY(workbench->PrimitiveBitmap == c_);
    QVERIFY(workbench->SourceBitmap == readBack(folder_->path("c.bmp")));
}

void OpenSaveTest::cancelStepsTheSelectionBack_data() {
    QTest::addColumn<bool>("openedBefore");
    QTest::addColumn<QString>("cancelled");
    QTest::addColumn<QString>("offeredNext");
    // Cancelling on b.jpg steps back to a.bmp, and the next open advances to b.jpg again. On the
    // first file there is nothing to step back to, so the next open still advances and a.bmp is
    // passed over.
    QTest::newRow("cancel on a later file") << true << "b.jpg"
                                            << "b.jpg";
    QTest::newRow("cancel on the first file") << false << "a.bmp"
                                              << "b.jpg";
}

void OpenSaveTest::cancelStepsTheSelectionBack() {
    QFETCH(bool, openedBefore);
    QFETCH(QString, cancelled);
    QFETCH(QString, offeredNext);
    start();
    if (openedBefore) {
        open(true);
    }
    QCOMPARE(open(false), cancelled);
    QCOMPARE(open(false), offeredNext);
}

void OpenSaveTest::cancelLeavesAllButSourceBitmap() {
    start();
    open(true);
    QCOMPARE(open(false), QString("b.jpg"));
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-a.bmp"));
    QCOMPARE(LastFileName, folder_->path("a.bmp"));
    QVERIFY(workbench->PrimitiveBitmap == a_);
    QVERIFY(workbench->ResultBitmap == a_);
    QCOMPARE(session_->control("PaintBox1")->size(), QSize(300, 200));
    QCOMPARE(session_->control("PaintBox2")->size(), QSize(300, 200));
    // The cancelled file has already been loaded into SourceBitmap, while the caption,
    // LastFileName, the other buffers and the view sizes still belong to a.bmp.
    const Image loaded = readBack(folder_->path("b.jpg"));
    QVERIFY(workbench->SourceBitmap == loaded);

    // Commands work from SourceBitmap, so the next one processes the picture that was cancelled.
    session_->choose("Gray1");
    QVERIFY(workbench->ResultBitmap == lumivex::apply(lumivex::Command::Gray, loaded));
}

void OpenSaveTest::leftViewStartsAtItsCornerAfterEveryOpen_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void OpenSaveTest::leftViewStartsAtItsCornerAfterEveryOpen() {
    QFETCH(bool, ok);
    // A folder of its own with pictures large enough to scroll; it must be in place before start()
    // passes the path on.
    folder_.reset(new PictureFolder);
    folder_->bmp("big1.bmp", lumivex::testing::randomImage(1000, 800, 4));
    folder_->bmp("big2.bmp", lumivex::testing::randomImage(1000, 800, 5));
    start();
    open(true);
    const auto scroll = [](QScrollArea* view) {
        return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    };
    auto* left = session_->control<QScrollArea>("ScrollBox1");
    auto* right = session_->control<QScrollArea>("ScrollBox2");
    for (QScrollArea* view : {left, right}) {
        view->horizontalScrollBar()->setValue(100);
        view->verticalScrollBar()->setValue(80);
        // A scroll bar clamps its value to its range, so this confirms that the view really can
        // scroll that far before the reopening is tested.
        QCOMPARE(scroll(view), QPoint(100, 80));
    }
    open(ok);
    // Only the left view returns to its corner, after Cancel as well as after OK; the right one
    // keeps its position.
    QCOMPARE(scroll(left), QPoint(0, 0));
    QCOMPARE(scroll(right), QPoint(100, 80));
}

void OpenSaveTest::okWithNoFileSelectedKeepsTheCaption() {
    // An empty folder leaves the dialog with no file to offer, so OK has nothing to load and the
    // window stays as it started.
    folder_.reset(new PictureFolder);
    start();
    QCOMPARE(open(true), QString());
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex"));
    QCOMPARE(LastFileName, QString());
    QVERIFY(workbench->PrimitiveBitmap.empty());
    QCOMPARE(session_->control("PaintBox1")->size(), QSize(0, 0));
}

void OpenSaveTest::leftViewRepaintsWhatTheDialogUncovered_data() {
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("closed where it was shown") << QPoint(0, 0);
    QTest::newRow("moved, then closed") << QPoint(150, 100);
}

// A Cancel leaves another picture in SourceBitmap. Qt would restore what the dialog uncovers,
// by moving or by closing, from its copy of the window; the left view repaints that part, and
// only that part.
void OpenSaveTest::leftViewRepaintsWhatTheDialogUncovered() {
    QFETCH(QPoint, shift);
    folder_.reset(new PictureFolder);
    // Both pictures have the same size, so the view keeps its geometry and each pixel shows which
    // of the two was painted there.
    const Image first = lumivex::testing::randomImage(400, 300, 6);
    const Image second = lumivex::testing::randomImage(400, 300, 7);
    folder_->bmp("p1.bmp", first);
    folder_->bmp("p2.bmp", second);
    start();
    open(true);
    TVistrelForm& main = session_->main();
    QRegion covered;  // in the main window's coordinates
    QRegion uncoveredByTheMove;
    // Registered directly instead of through open(), because the dialog's position has to be
    // recorded, and perhaps changed, while it is showing.
    driver_->when(&dialog(), [&] {
        const QRect shown = dialog().frameGeometry();
        // frameGeometry() is in screen coordinates and includes the window frame, which hides the
        // main window just as the contents do.
        covered = QRect(main.mapFromGlobal(shown.topLeft()), shown.size());
        if (!shift.isNull()) {
            dialog().move(dialog().pos() + shift);
            // A move may take effect later, so this waits until the dialog is really at its new
            // place before the regions are worked out.
            QTRY_COMPARE(dialog().frameGeometry().topLeft(), shown.topLeft() + shift);
            const QRect moved = covered.boundingRect().translated(shift);
            // The strip freed by the move alone is kept apart, so the test can prove that it was
            // checked too. covered ends up as the union of both positions.
            uncoveredByTheMove = covered - moved;
            covered += moved;
        }
        session_->control<QPushButton>("BitBtn2")->click();
    });
    session_->choose("OpenImage");
    QVERIFY(driver_->done());
    QVERIFY(workbench->SourceBitmap == second);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QApplication::processEvents();

    // What the window shows, as the screen has it.
    const QImage shown = main.screen()->grabWindow(main.winId()).toImage();
    QWidget* view = session_->control("PaintBox1");
    int inside = 0;
    int outside = 0;
    int movedOff = 0;
    // Only the part of the picture that the scroll area lets through is on screen and can be
    // compared.
    for (const QRect& part : view->visibleRegion()) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                // The grabbed image and the covered region both use the main window's coordinates,
                // so view positions are mapped to them first. Looking pixels up this way needs a
                // device pixel ratio of 1.
                const QPoint at = view->mapTo(&main, QPoint(x, y));
                const bool uncovered = covered.contains(at);
                // Where the dialog stood, the cancelled second picture must show; elsewhere the
                // first one must still be there.
                const lumivex::testing::Rgb expected =
                    lumivex::testing::pixelAt(uncovered ? second : first, x, y);
                const QRgb pixel = shown.pixel(at);
                if (lumivex::testing::Rgb{qRed(pixel), qGreen(pixel), qBlue(pixel)} != expected) {
                    QFAIL(qPrintable(QString("the left view shows the %1 picture at %2,%3")
                                         .arg(uncovered ? "old" : "new")
                                         .arg(x)
                                         .arg(y)));
                }
                ++(uncovered ? inside : outside);
                movedOff += uncoveredByTheMove.contains(at) ? 1 : 0;
            }
        }
    }
    // Guards against an empty pass: the dialog must have covered part of the view but not the
    // whole of it, and pixels freed by the move must occur in the moved row and only there.
    QVERIFY(inside > 0 && outside > 0);
    QCOMPARE(movedOff > 0, !shift.isNull());
}

void OpenSaveTest::saveWritesTheFormOfTheExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("written");
    const QString bitmaps = "Bitmaps (*.bmp)";
    const QString jpeg = "JPEG (*.jpg)";
    const int bmp = int(Written::Bmp);
    const int jpg = int(Written::Jpeg);
    const int none = int(Written::Nothing);
    // The extension decides the format, in any letter case, and the filter does not: p.bMp under
    // the JPEG filter is still a bitmap, and a bare p under the bitmap filter becomes p.jpg
    // through the default suffix.
    QTest::newRow(".jpg") << "p.jpg" << bitmaps << "p.jpg" << jpg;
    QTest::newRow(".JPG") << "p.JPG" << jpeg << "p.JPG" << jpg;
    QTest::newRow(".Jpg") << "p.Jpg" << jpeg << "p.Jpg" << jpg;
    QTest::newRow(".bmp") << "p.bmp" << bitmaps << "p.bmp" << bmp;
    QTest::newRow(".BMP") << "p.BMP" << bitmaps << "p.BMP" << bmp;
    QTest::newRow(".bMp under the JPEG filter") << "p.bMp" << jpeg << "p.bMp" << bmp;
    QTest::newRow("no extension takes .jpg") << "p" << bitmaps << "p.jpg" << jpg;
    // Extensions other than .jpg and .bmp write nothing, and that includes .jpeg.
    QTest::newRow(".jpeg") << "p.jpeg" << jpeg << "p.jpeg" << none;
    QTest::newRow(".png") << "p.png" << bitmaps << "p.png" << none;
    QTest::newRow(".bm") << "p.bm" << bitmaps << "p.bm" << none;
    // Only the last path component is searched for an extension, so this name still gets .jpg. A
    // trailing dot, as in the next row, counts as an extension and gets no suffix.
    QTest::newRow("dot only in the folder's name")
        << "dotted.dir/p" << bitmaps << "dotted.dir/p.jpg" << jpg;
    QTest::newRow("name ending in a dot") << "p." << bitmaps << "p." << none;
}

void OpenSaveTest::saveWritesTheFormOfTheExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QFETCH(int, written);
    folder_->folder("dotted.dir");
    start();
    const Image result = lumivex::testing::randomImage(3, 2, 8);
    // Set directly, without opening a file, because ResultBitmap is what Save As writes.
    workbench->ResultBitmap = result;
    saveAs(typed, filter);

    const QString path = folder_->path(saved);
    // The name is remembered even when its extension is refused.
    QCOMPARE(LastFileName, path);
    switch (Written(written)) {
        case Written::Bmp:
            // A 14-byte file header, a 40-byte info header and two rows of three pixels: 9 bytes
            // each, padded to 12, which makes 78 bytes.
            QCOMPARE(folder_->read(saved).size(), 14 + 40 + 2 * 12);
            QVERIFY(readBack(path) == result);
            QVERIFY(driver_->boxes().empty());
            break;
        case Written::Jpeg: {
            // FF D8 is the marker that starts every JPEG stream. The pixels are lossy, so beyond
            // this only the size is compared.
            QVERIFY(folder_->read(saved).startsWith("\xFF\xD8"));
            const Image decoded = readBack(path);
            QCOMPARE(QSize(decoded.width(), decoded.height()), QSize(3, 2));
            QVERIFY(driver_->boxes().empty());
            break;
        }
        case Written::Nothing:
            QVERIFY(!folder_->exists(saved));
            QCOMPARE(driver_->boxTexts(), QStringList({"错误的文件扩展名 (.jpg .bmp)"}));
            break;
    }
}

// The message shows LastFileName as it was before this save: the file opened, then the wrong
// name of the save before.
void OpenSaveTest::wrongExtensionMessageNamesThePreviousName() {
    start();
    open(true);
    saveAs("first.png");
    saveAs("second.jpeg");
    QCOMPARE(driver_->boxTexts(),
             QStringList({"错误的文件扩展名" + folder_->path("a.bmp") + " (.jpg .bmp)",
                          "错误的文件扩展名" + folder_->path("first.png") + " (.jpg .bmp)"}));
    // The refused name has replaced LastFileName, so a further refusal would quote second.jpeg.
    QCOMPARE(LastFileName, folder_->path("second.jpeg"));
    QVERIFY(!folder_->exists("first.png"));
    QVERIFY(!folder_->exists("second.jpeg"));
}

void OpenSaveTest::saveBeforeAnyImageWritesAnEmptyFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("BMP") << "empty.bmp";
    QTest::newRow("JPEG") << "empty.jpg";
}

void OpenSaveTest::saveBeforeAnyImageWritesAnEmptyFile() {
    QFETCH(QString, name);
    start();
    saveAs(name);
    QVERIFY(folder_->exists(name));
    // With no image the file is created but stays at zero bytes, without even a header.
    QCOMPARE(folder_->read(name).size(), 0);
}

void OpenSaveTest::fileThatCannotBeCreatedStopsTheCommand() {
    start();
    open(true);
    // A successful save first, so that LastFileName has a known value that the failing save must
    // leave alone.
    saveAs("first.bmp");
    QCOMPARE(LastFileName, folder_->path("first.bmp"));
    const QString locked = folder_->bytes("locked.bmp", "old");
    folder_->makeReadOnly("locked.bmp");
    // Added after the last reading of the folder. If the failed save went on to re-read the list,
    // this name would appear in it.
    folder_->bmp("0new.bmp", b_);

    saveAs("locked.bmp");
    // The read-only notice of the list's re-read would come later; the failure comes first.
    QCOMPARE(driver_->boxTexts(),
             QStringList({"Cannot create file \"" + locked + "\". Permission denied"}));
    QCOMPARE(folder_->read("locked.bmp"), QByteArray("old"));
    QCOMPARE(LastFileName, folder_->path("first.bmp"));
    QVERIFY(!entriesOf(files()).contains("0new.bmp"));
    QVERIFY(!entriesOf(files()).contains("locked.bmp"));
}

void OpenSaveTest::saveRereadsTheFileListKeepingItsIndex() {
    start();
    open(true);
    open(true);
    QCOMPARE(files().itemIndex(), 1);
    // The new name sorts to the front, so index 1, which was b.jpg, now means a.bmp. The next open
    // advances from there and offers b.jpg a second time.
    saveAs("0first.bmp");
    QCOMPARE(entriesOf(files()), QStringList({"0first.bmp", "a.bmp", "b.jpg", "c.bmp"}));
    // Kept by position, not by name.
    QCOMPARE(files().itemIndex(), 1);
    QCOMPARE(files().fileName(), folder_->path("a.bmp"));
    QCOMPARE(open(true), QString("b.jpg"));
}

void OpenSaveTest::saveDialogRemembersNameAndFilterAndReplacesWithoutAsking() {
    start();
    open(true);
    QFileDialog& dialog = saveDialog();
    // The tests find the name field as a child widget of the dialog, which only works with Qt's
    // own dialog and not a native one.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.nameFilters(), QStringList({"Bitmaps (*.bmp)", "JPEG (*.jpg)"}));
    QCOMPARE(dialog.defaultSuffix(), QString("jpg"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);

    QString filterShown;
    // Cancelling the save must leave LastFileName as it was.
    driver_->when(&dialog, [&] {
        filterShown = dialog.selectedNameFilter();
        dialog.reject();
    });
    session_->choose("SaveAs");
    QCOMPARE(filterShown, QString("Bitmaps (*.bmp)"));
    QCOMPARE(LastFileName, folder_->path("a.bmp"));

    saveAs("x.jpg", "JPEG (*.jpg)");
    const QByteArray first = folder_->read("x.jpg");
    QVERIFY(!first.isEmpty());
    // Changes the result, so that a second save under the same name has to produce different
    // bytes.
    session_->choose("Gray1");

    QStringList shown;
    // Accepts without typing anything: the name and filter come from the previous save. An
    // overwrite question would show up among the driver's boxes.
    driver_->when(&dialog, [&] {
        shown << dialog.selectedFiles().value(0) << dialog.selectedNameFilter();
        static_cast<QDialog&>(dialog).accept();
    });
    session_->choose("SaveAs");
    QCOMPARE(shown, QStringList({folder_->path("x.jpg"), "JPEG (*.jpg)"}));
    QVERIFY(driver_->boxes().empty());
    QVERIFY(folder_->read("x.jpg") != first);
}

// Save As lets pending events run before it writes: a command already queued runs first.
void OpenSaveTest::commandQueuedBeforeTheSaveIsWhatIsWritten() {
    start();
    open(true);
    saveAs("gray.bmp", QString(), [this] {
        // Queued, so the command does not run here but waits in the event queue until the save
        // lets events through.
        QMetaObject::invokeMethod(session_->control<QAction>("Gray1"), "trigger",
                                  Qt::QueuedConnection);
    });
    QVERIFY(readBack(folder_->path("gray.bmp")) == lumivex::apply(lumivex::Command::Gray, a_));
}

// A typed name that matches a file in the folder opens the name completer's popup, a window of
// its own; Enter then saves.
void OpenSaveTest::nothingOfTheSaveDialogOutlastsIt() {
    start();
    open(true);
    bool popupShown = false;
    driver_->when(&saveDialog(), [&] {
        auto* name = saveDialog().findChild<QLineEdit*>("fileNameEdit");
        name->clear();
        // Real key presses are needed, because a completer reacts to typing and not to setText().
        QTest::keyClicks(name, folder_->path("c.bmp"));
        // The completer lists the folder once the dialog's file model has read it.
        popupShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
        QWidget* keyboard = QApplication::activePopupWidget();
        // An open popup takes the keyboard input, so Enter goes to it, as it would for a user.
        QTest::keyClick(keyboard != nullptr ? keyboard : name, Qt::Key_Return);
    });
    session_->choose("SaveAs");
    QVERIFY(driver_->done());
    QVERIFY(popupShown);
    // c.bmp existed before, so this also shows that the save replaced it.
    QVERIFY(readBack(folder_->path("c.bmp")) == a_);
    QApplication::processEvents();
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    // Hidden top-level widgets may remain, but the main window must be the only visible one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY2(!window->isVisible() || window == &session_->main(),
                 qPrintable(window->metaObject()->className()));
    }
}

// Provides main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OpenSaveTest)
#include "open_save_test.moc"
