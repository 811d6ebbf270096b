// Pictures handed to the window (a file on the command line, a drop), the dialog's double click,
// the About box, and the names that assistive tools read.
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/VistrelMainUnit.h"
#include "app/start_arguments.h"
#include "codec/netpbm_writer.h"
#include "codec/picture.h"
#include "codec/png_writer.h"
#include "codec/tiff_writer.h"
#include "gui/application.h"
#include "gui/tool_window.h"
#include "select/ImageFileSelect.h"
#include "tests/select_modal_driver.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"
#include "tests/test_images.h"

using lumivex::Image;
using lumivex::workbench;
using lumivex::testing::ModalDriver;
using lumivex::testing::PictureFolder;
using lumivex::testing::Session;

// Each test gets two fresh folders and a driver for modal windows, then calls start() once its
// files are in place. Pictures are handed over by a direct call or a synthetic drop, and the
// outcome is read from the shared workbench, the window title and the globals LastFileName and
// ImageDirectory.
class HandedFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLineTakesOneFileAndTheToolkitsOptions_data();
    void commandLineTakesOneFileAndTheToolkitsOptions();
    void aHandedFileOfEveryFormatIsOpenedAsOpenWouldOpenIt_data();
    void aHandedFileOfEveryFormatIsOpenedAsOpenWouldOpenIt();
    void theNextOpenOffersTheFileAfterTheHandedOne();
    void aHandedFileTheMaskDoesNotListLeavesTheListAtItsStart();
    void aHandedFolderBecomesTheStartFolderAndOpensNothing();
    void aFileThatCannotBeReadLeavesEverythingAndNamesIt_data();
    void aFileThatCannotBeReadLeavesEverythingAndNamesIt();
    void dropsOfPicturesAreTakenAndOthersRefusedBeforeTheyLand();
    void aDoubleClickInTheFileListPressesOk();
    void aboutBoxStatesTheVersionLicenceAndRules();
    void everyFocusableControlHasAnAccessibleName();

  private:
    // The old session is destroyed before its successor is built, so two main windows never exist
    // side by side; a plain assignment would construct the new one first.
    void start() {
        session_.reset();
        session_ = std::make_unique<Session>(start_->path());
        session_->showMain();
    }
    // Calls the window's entry point directly, without runHandler, so an exception would escape
    // into the test. A test that expects a failure wraps the call itself.
    void hand(const QString& path) { session_->main().OpenHandedFile(path); }
    // Runs Open and presses OK; the name of the file it offered.
    QString open() {
        // Filled by the callback while the dialog is open and returned after it has closed.
        QString offered;
        driver_->when(&session_->dialog(), [&] {
            offered = session_->files().fileName();
            session_->control<QPushButton>("BitBtn1")->click();
        });
        // The callback has to be registered before this line, because the modal dialog holds the
        // call until OK is pressed.
        session_->choose("OpenImage");
        session_->main().activateWindow();
        if (!QTest::qWaitForWindowActive(&session_->main())) {
            qWarning("the main window did not become active again");
        }
        // Cuts off the folder: "/tmp/x/c.bmp" becomes "c.bmp".
        return offered.section('/', -1);
    }
    // Opening a picture puts it into five buffers of the workbench; one stale buffer is enough to
    // make this false.
    bool everyBufferIs(const Image& image) const {
        for (const Image* buffer :
             {&workbench->SourceBitmap, &workbench->ResultBitmap, &workbench->WorkBitmap,
              &workbench->OutputBitmap, &workbench->PrimitiveBitmap}) {
            if (!(*buffer == image)) {
                return false;
            }
        }
        return true;
    }
    // Sends a drag carrying `data` into the main window; whether it was taken.
    bool dragEnters(QMimeData& data) {
        QWidget& window = session_->main();
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Delivered synchronously, so the window's answer can be read from the event on the next
        // line.
        QApplication::sendEvent(&window, &enter);
        return enter.isAccepted();
    }

    std::unique_ptr<PictureFolder> start_;   // where the program starts
    std::unique_ptr<PictureFolder> folder_;  // where handed files are
    std::unique_ptr<ModalDriver> driver_;
    // Declared last and so destroyed first, before the driver and the folders it works with.
    std::unique_ptr<Session> session_;
    // The three sizes differ, so a mixed-up picture is noticed by its size as well as by its
    // pixels.
    const Image a_ = lumivex::testing::randomImage(30, 20, 1);
    const Image b_ = lumivex::testing::randomImage(21, 13, 2);
    const Image c_ = lumivex::testing::randomImage(9, 7, 3);
};

void HandedFilesTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
}

// The names a, b and c fix the order in the file list, on which the tests of the next offered file
// rely. The start folder holds a different name, s.bmp, so an offer from the wrong folder stands
// out.
void HandedFilesTest::init() {
    start_ = std::make_unique<PictureFolder>();
    start_->bmp("s.bmp", c_);
    folder_ = std::make_unique<PictureFolder>();
    folder_->bmp("a.bmp", a_);
    folder_->bmp("b.bmp", b_);
    folder_->bmp("c.bmp", c_);
    driver_ = std::make_unique<ModalDriver>();
}

void HandedFilesTest::cleanup() {
    // Read while the driver still exists but checked at the very end: a failing QVERIFY2 returns
    // at once and would leave the session and folders standing.
    const bool gaveUp = driver_->gaveUp();
    session_.reset();
    driver_.reset();
    folder_.reset();
    start_.reset();
    QVERIFY2(!gaveUp, "a modal window waited in vain and was closed");
}

void HandedFilesTest::commandLineTakesOneFileAndTheToolkitsOptions_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("ignored");
    using Action = lumivex::StartArguments::Action;
    QTest::newRow("none") << QStringList{} << int(Action::Start) << "" << 0;
    QTest::newRow("one") << QStringList{"a.png"} << int(Action::Start) << "a.png" << 0;
    // The first file wins; the second is not an error but is counted as ignored.
    QTest::newRow("two") << QStringList{"a.png", "b.bmp"} << int(Action::Start) << "a.png" << 1;
    // The value of -platform must be swallowed with its option, or "offscreen" would be taken for
    // the picture. -reverse has no value, so x.bmp after it is the file.
    QTest::newRow("toolkit") << QStringList{"-platform", "offscreen", "-reverse", "x.bmp"}
                             << int(Action::Start) << "x.bmp" << 0;
    // After "--" a leading dash no longer marks an option, which is how such a file name can be
    // given.
    QTest::newRow("dash name") << QStringList{"--", "-odd.bmp"} << int(Action::Start) << "-odd.bmp"
                               << 0;
    // Help wins over a file named before it, and no file is reported.
    QTest::newRow("help") << QStringList{"x.bmp", "--help"} << int(Action::Help) << "" << 0;
    QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << "" << 0;
    QTest::newRow("unknown") << QStringList{"--frobnicate", "x.bmp"} << int(Action::Usage) << ""
                             << 0;
}

void HandedFilesTest::commandLineTakesOneFileAndTheToolkitsOptions() {
    QFETCH(QStringList, words);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(int, ignored);
    // Owns the bytes that argv points into, so it must outlive the parse. The first word is the
    // program name: the row without words still passes a count of 1.
    std::vector<QByteArray> storage{"lumivex"};
    for (const QString& word : words) {
        storage.push_back(word.toUtf8());
    }
    // Pointers are taken only after storage has stopped growing.
    std::vector<char*> argv;
    for (QByteArray& word : storage) {
        argv.push_back(word.data());
    }
    const lumivex::StartArguments arguments =
        lumivex::parseStartArguments(int(argv.size()), argv.data());
    QCOMPARE(int(arguments.action), action);
    QCOMPARE(QString::fromStdString(arguments.file), file);
    QCOMPARE(int(arguments.ignored.size()), ignored);
}

void HandedFilesTest::aHandedFileOfEveryFormatIsOpenedAsOpenWouldOpenIt_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("bmp") << "h.bmp";
    QTest::newRow("png") << "h.png";
    QTest::newRow("tiff") << "h.tif";
    QTest::newRow("netpbm") << "h.ppm";
    QTest::newRow("jpeg") << "h.jpg";
}

void HandedFilesTest::aHandedFileOfEveryFormatIsOpenedAsOpenWouldOpenIt() {
    QFETCH(QString, name);
    // The writers take a byte path, so the name goes through the file system's encoding.
    const std::string path = QFile::encodeName(folder_->path(name)).toStdString();
    const QString extension = name.section('.', -1);
    if (extension == "bmp") {
        lumivex::writeBmp(b_, path);
    } else if (extension == "png") {
        lumivex::writePng(b_, path);
    } else if (extension == "tif") {
        lumivex::writeTiff(b_, path, lumivex::TiffCompression::Lzw);
    } else if (extension == "ppm") {
        lumivex::writePpm(b_, path);
    } else {
        lumivex::writeJpeg(b_, path);
    }
    start();
    hand(folder_->path(name));
    // JPEG is lossy: what the reader gives back, as the preview would show it.
    const Image expected = extension == "jpg" ? lumivex::loadPicture(path).decode() : b_;
    QVERIFY(everyBufferIs(expected));
    QCOMPARE(session_->main().windowTitle(), "Lumivex-" + name);
    QCOMPARE(LastFileName, folder_->path(name));
    // Opening a file also moves the picture folder to where that file lies.
    QCOMPARE(ImageDirectory, folder_->path());
    // Both paint boxes take on the picture's size, 21 x 13 for b_.
    QCOMPARE(session_->control("PaintBox1")->size(), QSize(21, 13));
    QCOMPARE(session_->control("PaintBox2")->size(), QSize(21, 13));
    QVERIFY(driver_->boxes().empty());
}

void HandedFilesTest::theNextOpenOffersTheFileAfterTheHandedOne() {
    start();
    hand(folder_->path("b.bmp"));
    // Moving the dialog to the folder loaded nothing else.
    QVERIFY(workbench->SourceBitmap == b_);
    // b.bmp was handed over, so the dialog offers its successor in the list and not b.bmp again.
    QCOMPARE(open(), QString("c.bmp"));
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-c.bmp"));
    QVERIFY(everyBufferIs(c_));
    QCOMPARE(session_->beeps(), 0);
}

void HandedFilesTest::aHandedFileTheMaskDoesNotListLeavesTheListAtItsStart() {
    // The dialog's mask does not list p.png, so there is no position to continue from and the
    // first entry, a.bmp, is offered.
    lumivex::writePng(b_, QFile::encodeName(folder_->path("p.png")).toStdString());
    start();
    hand(folder_->path("p.png"));
    QVERIFY(everyBufferIs(b_));
    QCOMPARE(open(), QString("a.bmp"));
}

void HandedFilesTest::aHandedFolderBecomesTheStartFolderAndOpensNothing() {
    start();
    hand(folder_->path());
    QCOMPARE(ImageDirectory, folder_->path());
    // A folder changes where the dialog starts; the workbench and the title stay as they were at
    // the start.
    QVERIFY(workbench->SourceBitmap.empty());
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex"));
    QCOMPARE(open(), QString("a.bmp"));
    QVERIFY(everyBufferIs(a_));
}

void HandedFilesTest::aFileThatCannotBeReadLeavesEverythingAndNamesIt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // none: the file does not exist
    // A null array stands for "write no file". It differs from an empty array, which would create
    // an empty file.
    QTest::newRow("missing") << "gone.bmp" << QByteArray();
    QTest::newRow("broken bmp") << "broken.bmp" << QByteArray("not a picture at all");
    // The eight signature bytes and four more make 12: the file is recognised as PNG and then
    // breaks off.
    QTest::newRow("broken png") << "broken.png" << QByteArray("\x89PNG\r\n\x1a\n-cut", 12);
    QTest::newRow("unknown kind") << "notes.txt" << QByteArray("text");
}

void HandedFilesTest::aFileThatCannotBeReadLeavesEverythingAndNamesIt() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (!content.isNull()) {
        folder_->bytes(name, content);
    }
    start();
    // A good picture goes in first, so that "leaves everything" has something to be compared with.
    hand(folder_->path("a.bmp"));
    // runHandler turns the exception into a message box, which the driver records and closes.
    lumivex::runHandler([&] { hand(folder_->path(name)); });
    QCOMPARE(driver_->boxes().size(), std::size_t(1));
    // The box has to name the file, so the user knows which one failed.
    QVERIFY2(driver_->boxes().front().text.contains(name),
             qPrintable(driver_->boxTexts().join('|')));
    QVERIFY(everyBufferIs(a_));
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-a.bmp"));
    QCOMPARE(LastFileName, folder_->path("a.bmp"));
}

void HandedFilesTest::dropsOfPicturesAreTakenAndOthersRefusedBeforeTheyLand() {
    folder_->bytes("notes.txt", "text");
    start();
    QMimeData text;
    // Text that merely looks like a file name is not a file.
    text.setText("a.bmp");
    QVERIFY(!dragEnters(text));
    QMimeData web;
    // The name ends in .bmp, but the address is not a local file, so the ending alone does not get
    // it in.
    web.setUrls({QUrl("https://example.org/a.bmp")});
    QVERIFY(!dragEnters(web));
    QMimeData notPicture;
    // A local file, refused for its kind. The refusal comes at the enter event, before anything
    // could be dropped.
    notPicture.setUrls({QUrl::fromLocalFile(folder_->path("notes.txt"))});
    QVERIFY(!dragEnters(notPicture));

    QMimeData pictures;
    // Two pictures are acceptable as a drop, but just the first is opened: b.bmp, not c.bmp.
    pictures.setUrls(
        {QUrl::fromLocalFile(folder_->path("b.bmp")), QUrl::fromLocalFile(folder_->path("c.bmp"))});
    QVERIFY(dragEnters(pictures));
    // The same data follows as a drop, since a drop is delivered after its enter event was
    // accepted.
    QDropEvent drop(QPointF(session_->main().rect().center()), Qt::CopyAction, &pictures,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&session_->main(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(everyBufferIs(b_));
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-b.bmp"));
    // A drop sets the list position as a handed file does, so c.bmp comes next.
    QCOMPARE(open(), QString("c.bmp"));
}

void HandedFilesTest::aDoubleClickInTheFileListPressesOk() {
    start();
    hand(folder_->path("a.bmp"));
    driver_->when(&session_->dialog(), [&] {
        lumivex::FileListBox& files = session_->files();
        // The showing offered b.bmp; the user double-clicks c.bmp instead.
        const QRect c = files.visualItemRect(files.item(2));
        // The single click moves the selection from b.bmp to c.bmp, as a real double click does
        // with its first press.
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, c.center());
        QTest::mouseDClick(files.viewport(), Qt::LeftButton, {}, c.center());
    });
    session_->choose("OpenImage");
    QVERIFY(driver_->done());
    // No button was pressed in the callback, so the double click alone has closed the dialog.
    QVERIFY(!session_->dialog().isVisible());
    QCOMPARE(session_->main().windowTitle(), QString("Lumivex-c.bmp"));
    QVERIFY(everyBufferIs(c_));
}

void HandedFilesTest::aboutBoxStatesTheVersionLicenceAndRules() {
    start();
    session_->choose("About");
    QCOMPARE(driver_->boxes().size(), std::size_t(1));
    const QString text = driver_->boxes().front().text;
    // Fragments and not the full text, so the wording around them may change while the version,
    // licence, weights and rules must stay. The literals are UTF-8 and are converted as such.
    for (const char* part : {"0.1.0", "MIT", "0.30", "0.59", "0.11", "80 位", "偶数", "大于",
                             "黑色为前景", "十字", "边框"}) {
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    }
}

void HandedFilesTest::everyFocusableControlHasAnAccessibleName() {
    start();
    hand(folder_->path("a.bmp"));
    QStringList nameless;
    // Gathers the controls that can take the keyboard but have no name to read out. Widgets of
    // other windows are left to their own walk, and a control with a focus proxy is passed over
    // because the proxy takes its focus.
    const auto walk = [&](QWidget& window) {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (widget->window() != &window || widget->focusPolicy() == Qt::NoFocus ||
                widget->focusProxy() != nullptr) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            // A name made of blanks counts as missing.
            if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
                // Collected and not asserted here, so one run reports every nameless control it
                // reaches.
                nameless << widget->objectName() + " (" + widget->metaObject()->className() + ")";
            }
        }
    };
    walk(session_->main());
    // The dialog is walked while it is open, and then closed through its other button so that
    // choose() can return.
    driver_->when(&session_->dialog(), [&] {
        walk(session_->dialog());
        session_->control<QPushButton>("BitBtn2")->click();
    });
    session_->choose("OpenImage");
    for (const char* tool : {"PixelViewer", "Histogram"}) {
        session_->choose(tool);
        // The search also finds hidden tool windows, so visibility picks out the one just opened.
        // Closing it keeps it out of the next round.
        for (lumivex::ToolWindow* window : session_->main().findChildren<lumivex::ToolWindow*>()) {
            if (window->isVisible()) {
                walk(*window);
                window->close();
            }
        }
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));

    // The controls that show pictures say what they are for.
    for (const char* name : {"InspectorGrid", "SourceHistogram"}) {
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(session_->control(name));
        QVERIFY2(!control->text(QAccessible::Description).isEmpty(), name);
    }

    // The slider is read out with its value, and labelled by the text above it.
    QAccessibleInterface* slider =
        QAccessible::queryAccessibleInterface(session_->control("TwoValueTrackBar"));
    // Checked first because the next line goes through this pointer.
    QVERIFY(slider->valueInterface() != nullptr);
    QCOMPARE(slider->valueInterface()->currentValue().toInt(), 127);
    // A buddy ties the label to the slider, so the visible caption also serves as its name.
    QCOMPARE(session_->control<QLabel>("Label3")->buddy(), session_->control("TwoValueTrackBar"));
    // This BitBtn1 belongs to the main window; the dialog has a button of the same name.
    QVERIFY(!session_->main().findChild<QWidget*>("BitBtn1")->toolTip().isEmpty());
}

// A plain QApplication is enough here, as these tests compare no translated toolkit texts.
QTEST_MAIN(HandedFilesTest)
#include "handed_files_test.moc"
