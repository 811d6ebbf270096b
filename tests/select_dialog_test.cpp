/*
 * Runs the picture selection dialog with real key and mouse events over a temporary folder and
 * checks its lists, preview, messages and focus. A test normally fills the folder first, then
 * starts a session in it, then shows the dialog, because the lists are expected to hold the files
 * from the start. Showing triggers the dialog's activation, which selects and loads a file, and a
 * driver deals with the modal windows that appear meanwhile. The outcome is read from the widgets
 * and from program-wide state: the workbench's SourceBitmap, FirstActivation, ImageDirectory and
 * the process's current directory.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "select/ImageFileSelect.h"
#include "select/directory_list_box.h"
#include "select/drive_combo_box.h"
#include "select/file_list_box.h"
#include "select/picture_box.h"
#include "tests/select_modal_driver.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"
#include "tests/test_images.h"

using lumivex::DirectoryListBox;
using lumivex::DriveComboBox;
using lumivex::Image;
using lumivex::MountedRoot;
using lumivex::PictureBox;
using lumivex::workbench;
using lumivex::testing::ModalDriver;
using lumivex::testing::PictureFolder;
using lumivex::testing::Session;

namespace {

// The factor is 0.8, and it fits only a screen of 96 dots per inch, which initTestCase checks.
constexpr qreal kScale = 96.0 / 120.0;

// Rounds to the nearest pixel: 790 becomes 632, and 446 becomes 356.8 and so 357.
int scaled(int designPixels) {
    return qRound(designPixels * kScale);
}

// Position and size are rounded separately, so the far edge can differ from the scaled far edge.
// For x 302 and width 176 this gives 242 + 141 = 383, while 478 scaled is 382.
QRect scaled(const QRect& design) {
    return {scaled(design.x()), scaled(design.y()), scaled(design.width()),
            scaled(design.height())};
}

QStringList entriesOf(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

// Each seed gives another size as well as other pixels, so comparing SourceBitmap with a numbered
// picture tells which file was loaded. Seed 1 is 21 by 11, the numbers the size label must then
// show.
Image pictureNumber(int seed) {
    return lumivex::testing::randomImage(20 + seed, 10 + seed, static_cast<unsigned>(seed));
}

// A marker put into SourceBitmap to see whether anything was loaded since.
const Image& marker() {
    // At 3 by 3 it cannot equal any numbered picture, since those are at least 20 wide.
    static const Image image = lumivex::testing::uniformImage(3, 3, {1, 2, 3});
    return image;
}

}  // namespace

// Qt Test calls the private slots in the order of declaration, with init and cleanup around each
// test and around each row of its data. A slot ending in _data fills the table for the test of the
// same name. Nothing may be carried from one test to the next except through the program's
// globals.
class SelectDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogIsFixedWithACaptionAndNoTitleBarButtons();
    void controlsSitAtTheirDesignPlacesScaledToTheScreen_data();
    void controlsSitAtTheirDesignPlacesScaledToTheScreen();
    void fontsItemHeightsAndListColoursFollowTheDesign();
    void buttonsCarryTheirTextsAndGlyphs();
    void tabRunsFromTheDirectoryListToTheFileList();
    void enterAndEscCloseTheDialog_data();
    void enterAndEscCloseTheDialog();
    void okIsTheDefaultAgainAfterACancel_data();
    void okIsTheDefaultAgainAfterACancel();

    void fileListShowsPictureFilesByNameIgnoringCase();
    void selectedPathJoinsTheFolderAndTheName();
    void directoryListShowsTheWayDownAndTheSubfolders();

    void firstShowingSelectsAndPreviewsTheFirstFile();
    void firstShowingOfAOneFileFolderSelectsNothingUntilTheNext();
    void laterShowingsAdvanceOrBeep_data();
    void laterShowingsAdvanceOrBeep();
    void laterShowingPutsTheEntryAboveTheSelectionOnTop();
    void activationRunsOncePerShowing();
    void firstShowingMovesToTheStartDirectory_data();
    void firstShowingMovesToTheStartDirectory();
    void failedFirstShowingCountsAsFirstAgain();

    void oneClickOnASubfolderEntersItAndPreviewsItsFirstFile();
    void clickOnTheCurrentFolderChangesNothing();
    void arrowKeyInTheDirectoryListEntersTheFolder();
    void doubleClickEntersOnlyTheClickedFolder();
    void folderWithoutPicturesKeepsThePreview();
    void folderThatCannotBeEnteredIsReportedAndTheListsStay();

    void driveBoxHoldsTheRootOfTheCurrentFolder();
    void pickingADriveTestsTheHeldDriveThenMovesTheLists();
    void driveThatIsNotReadyIsReported_data();
    void driveThatIsNotReadyIsReported();
    void driveThatCannotBeEnteredLeavesTheListsAndTheBox();
    void isDriveReadyAsksTheSizeOfTheRoot();

  private:
    // The program started in `directory`, its main window shown as always when Open runs.
    void start(const QString& directory) {
        session_.reset();  // one main window at a time: its destruction frees the buffers
        session_ = std::make_unique<Session>(directory);
        session_->showMain();
    }
    TImageSelectForm& dialog() const { return session_->dialog(); }
    lumivex::FileListBox& files() const { return session_->files(); }
    DirectoryListBox* folders() const {
        return session_->control<DirectoryListBox>("DirectoryListBox1");
    }
    DriveComboBox* drives() const { return session_->control<DriveComboBox>("DriveComboBox1"); }
    PictureBox* preview() const { return session_->control<PictureBox>("Image1"); }
    QString sizeText() const { return session_->control<QLabel>("ImageSizeLabel")->text(); }

    // Shows the dialog as Open does and waits until its activation has run.
    bool show() {
        dialog().show();
        // The selection and loading happen in the activation, not in show() itself, so checks made
        // straight after show() would see the old state. The result is false if the wait times
        // out, hence the QVERIFY around each call.
        return QTest::qWaitFor([this] { return driver_->idle(&dialog()); });
    }
    // Closes the dialog; the activation goes back to the main window, as a window manager does.
    bool hide() {
        dialog().hide();
        session_->main().activateWindow();
        // The next show() can only activate the dialog afresh once the main window really has the
        // activation.
        return QTest::qWaitForWindowActive(&session_->main());
    }

    // Clicks the entry `name` of a list as the user does.
    static void click(QListWidget* list, const QString& name) {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // A failed check here leaves only this helper, not the calling test, though the test is
        // still marked as failed.
        QVERIFY2(found.size() == 1, qPrintable(name));
        // The click goes to the viewport because the entries are drawn there and visualItemRect
        // gives viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }

    // A folder `d1` and a folder `d2` as two more drives beside "/", and the lists in d1.
    void startOnTwoDrives(const std::function<bool(const QString&)>& ready);

    // The session works inside this folder, so the folder has to outlive it. Members are destroyed
    // in reverse order, which keeps that true even without cleanup.
    std::unique_ptr<PictureFolder> folder_;
    std::unique_ptr<ModalDriver> driver_;
    std::unique_ptr<Session> session_;
    // The roots whose size the dialog asked for, in order, filled by the query that
    // startOnTwoDrives installs.
    QStringList queried_;
};

// Without the first setting, closing the last window of one test could ask the application to quit
// and disturb the event loops of later ones. The second line guards every scaled expectation in
// the suite.
void SelectDialogTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
}

// Runs before each data row too, so every row starts with an empty folder, a new driver and no
// recorded queries. The session is left to the test, which must first put its files in place.
void SelectDialogTest::init() {
    folder_ = std::make_unique<PictureFolder>();
    driver_ = std::make_unique<ModalDriver>();
    queried_.clear();
}

void SelectDialogTest::cleanup() {
    // Read before the driver is destroyed, but checked last: a failing QVERIFY2 returns at once
    // and would skip the releases below.
    const bool gaveUp = driver_->gaveUp();
    session_.reset();
    driver_.reset();
    folder_.reset();
    QVERIFY2(!gaveUp, "a modal window waited in vain and was closed");
}

// Checks the window while hidden, then its place once shown.
void SelectDialogTest::dialogIsFixedWithACaptionAndNoTitleBarButtons() {
    start(folder_->path());
    QCOMPARE(dialog().windowTitle(), QString("选择图像文件"));
    QCOMPARE(dialog().objectName(), QString("ImageSelectForm"));
    QVERIFY(dialog().isModal());
    QCOMPARE(dialog().size(), QSize(scaled(790), scaled(446)));
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    QCOMPARE(dialog().minimumSize(), dialog().maximumSize());
    const Qt::WindowFlags flags = dialog().windowFlags();
    // With CustomizeWindowHint set, Qt gives the title bar just the parts that are named, so a
    // caption without buttons needs the title hint present and each button hint absent.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button :
         {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
        QVERIFY(!flags.testFlag(button));
    }
    // Starting the session creates the dialog but must not show it.
    QVERIFY(!dialog().isVisible());

    QVERIFY(show());
    // The frame, not the client area, has to be centred, and its extent is known only after the
    // window has been shown.
    const QRect outer = dialog().frameGeometry();
    QCOMPARE(outer.center(), dialog().screen()->availableGeometry().center());
}

// The rectangles are in design pixels and relative to the parent widget, as geometry() reports
// them. That is why Image1 starts at 5, 9 although its panel starts at 500, 9.
void SelectDialogTest::controlsSitAtTheirDesignPlacesScaledToTheScreen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(9, 9, 271, 23);
    QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(9, 36, 271, 388);
    QTest::newRow("FileListBox1") << "FileListBox1" << QRect(302, 9, 176, 415);
    QTest::newRow("Panel1") << "Panel1" << QRect(500, 9, 275, 244);
    QTest::newRow("Image1 in Panel1") << "Image1" << QRect(5, 9, 266, 226);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(539, 341, 82, 37);
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(665, 341, 87, 37);
}

void SelectDialogTest::controlsSitAtTheirDesignPlacesScaledToTheScreen() {
    QFETCH(QString, name);
    QFETCH(QRect, design);
    start(folder_->path());
    QCOMPARE(session_->control(name.toLatin1().constData())->geometry(), scaled(design));
}

// One picture and one subfolder are enough for both lists to have an entry whose height can be
// measured.
void SelectDialogTest::fontsItemHeightsAndListColoursFollowTheDesign() {
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->folder("sub");
    start(folder_->path());
    auto* label = session_->control<QLabel>("ImageSizeLabel");
    // The dot is the label's text until a picture has been loaded.
    QCOMPARE(label->text(), QString("."));
    QCOMPARE(label->pos(), QPoint(scaled(513), scaled(270)));
    // The label takes its size from its text, so only its position is compared with the design.
    QCOMPARE(label->size(), label->sizeHint());
    QCOMPARE(label->alignment(), Qt::AlignCenter);

    // 16 design pixels become 12.8 and so 13, while the 15 of the two upper lists below becomes
    // 12.
    QCOMPARE(dialog().font().pixelSize(), scaled(16));
    QCOMPARE(dialog().font().family(), QString("Arial"));
    for (const char* name : {"FileListBox1", "ImageSizeLabel", "BitBtn1", "BitBtn2"}) {
        QVERIFY2(session_->control(name)->font().pixelSize() == scaled(16), name);
    }
    for (const char* name : {"DriveComboBox1", "DirectoryListBox1"}) {
        QVERIFY2(session_->control(name)->font().pixelSize() == scaled(15), name);
    }
    // Row 0 of the folder list always exists here, since it holds the root.
    QCOMPARE(folders()->visualItemRect(folders()->item(0)).height(), scaled(17));
    QCOMPARE(files().visualItemRect(files().item(0)).height(), scaled(18));
    for (QListWidget* list :
         {static_cast<QListWidget*>(folders()), static_cast<QListWidget*>(&files())}) {
        // The lists have the colour of buttons as their background instead of the usual one for
        // text entry.
        QCOMPARE(list->palette().color(QPalette::Base), list->palette().color(QPalette::Button));
    }
    auto* panel = session_->control<QFrame>("Panel1");
    QCOMPARE(panel->frameShape(), QFrame::Box);
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    // A sunken Box counts its line width on both sides of the groove: scaled(2) is 2, so the frame
    // is 4 wide.
    QCOMPARE(panel->frameWidth(), 2 * scaled(2));
}

void SelectDialogTest::buttonsCarryTheirTextsAndGlyphs() {
    start(folder_->path());
    struct Expected {
        const char* name;
        QString text;
        bool isDefault;
        int dominant;  // 0 red, 1 green
    };
    for (const Expected& expected :
         {Expected{"BitBtn1", "确认", true, 1}, Expected{"BitBtn2", "取消", false, 0}}) {
        auto* button = session_->control<QPushButton>(expected.name);
        QCOMPARE(button->text(), expected.text);
        QCOMPARE(button->isDefault(), expected.isDefault);
        QCOMPARE(button->iconSize(), QSize(16, 16));
        // A fixed pixel format makes the alpha and colour reads independent of how the icon is
        // stored.
        const QImage glyph =
            button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int coloured = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                if (qAlpha(pixel) == 0) {
                    continue;
                }
                const int channel[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
                const int mine = channel[expected.dominant];
                // The expected channel must exceed the other two together. For red, 200, 40, 40
                // passes with 200 against 80, and 200, 120, 100 fails with 200 against 220, so
                // gray or mixed pixels are refused.
                QVERIFY2(mine > channel[0] + channel[1] + channel[2] - mine, expected.name);
                ++coloured;
            }
        }
        // An empty glyph would pass the loop without a single comparison, so a minimum of visible
        // pixels is required.
        QVERIFY2(coloured > 16, expected.name);
    }
}

// Five presses go once round the ring and end at the list they started from, which shows that no
// other control takes part.
void SelectDialogTest::tabRunsFromTheDirectoryListToTheFileList() {
    start(folder_->path());
    QVERIFY(show());
    folders()->setFocus();
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        // The focus widget is asked for again each time, because the key must go to the control
        // that the previous Tab reached.
        QTest::keyClick(dialog().focusWidget(), Qt::Key_Tab);
        order << dialog().focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"DriveComboBox1", "BitBtn1", "BitBtn2", "FileListBox1",
                                 "DirectoryListBox1"}));
    for (const char* name : {"Panel1", "Image1", "ImageSizeLabel"}) {
        QVERIFY2(session_->control(name)->focusPolicy() == Qt::NoFocus, name);
    }
}

// The rows on Cancel matter most: Enter there must reject, though it accepts from either list.
// Keys and results are stored as int to match the column type, which Qt Test checks when a row is
// filled.
void SelectDialogTest::enterAndEscCloseTheDialog_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter in the file list")
        << "FileListBox1" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter in the directory list")
        << "DirectoryListBox1" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Esc in the file list")
        << "FileListBox1" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Esc in the directory list")
        << "DirectoryListBox1" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter on a focused Cancel")
        << "BitBtn2" << int(Qt::Key_Return) << int(QDialog::Rejected);
    QTest::newRow("keypad Enter on a focused Cancel")
        << "BitBtn2" << int(Qt::Key_Enter) << int(QDialog::Rejected);
    QTest::newRow("Space on a focused Cancel")
        << "BitBtn2" << int(Qt::Key_Space) << int(QDialog::Rejected);
    QTest::newRow("Enter on a focused OK")
        << "BitBtn1" << int(Qt::Key_Return) << int(QDialog::Accepted);
}

void SelectDialogTest::enterAndEscCloseTheDialog() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->bmp("b.bmp", pictureNumber(2));
    start(folder_->path());
    // exec() blocks in its own event loop, so the key press has to be arranged beforehand. The
    // captured references stay valid because exec() returns before this function does.
    driver_->when(&dialog(), [&] {
        QWidget* target = session_->control(focus.toLatin1().constData());
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
    });
    QCOMPARE(dialog().exec(), result);
    QVERIFY(driver_->done());
    QVERIFY(driver_->boxes().empty());
}

// Three ways to leave through Cancel, since a click and a key press on the focused button can
// treat the default button differently.
void SelectDialogTest::okIsTheDefaultAgainAfterACancel_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("list");
    QTest::newRow("Cancel clicked, then Enter in the file list") << "click"
                                                                 << "FileListBox1";
    QTest::newRow("Enter on a tabbed-to Cancel, then Enter in the file list") << "Enter"
                                                                              << "FileListBox1";
    QTest::newRow("Space on a tabbed-to Cancel, then Enter in the directory list")
        << "Space"
        << "DirectoryListBox1";
}

// Cancel takes the default while it has the focus; none of that outlasts the showing.
void SelectDialogTest::okIsTheDefaultAgainAfterACancel() {
    QFETCH(QString, press);
    QFETCH(QString, list);
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->bmp("b.bmp", pictureNumber(2));
    folder_->bmp("c.bmp", pictureNumber(3));
    start(folder_->path());
    auto* ok = session_->control<QPushButton>("BitBtn1");
    auto* cancel = session_->control<QPushButton>("BitBtn2");
    driver_->when(&dialog(), [&] {
        if (press == "click") {
            QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
        // From the file list four Tabs reach Cancel: directory list, drive box, OK, Cancel. The
        // limit of five, one full round, keeps the loop from running forever if Cancel cannot be
        // reached.
        for (int tab = 0; tab < 5 && dialog().focusWidget() != cancel; ++tab) {
            QTest::keyClick(dialog().focusWidget(), Qt::Key_Tab);
        }
        // Confirms the starting condition: without Cancel as the default, the second showing would
        // prove nothing.
        QVERIFY(cancel->hasFocus() && cancel->isDefault());
        QTest::keyClick(cancel, press == "Enter" ? Qt::Key_Return : Qt::Key_Space);
    });
    QCOMPARE(dialog().exec(), int(QDialog::Rejected));

    // The starting values are the failing ones, so the checks at the end cannot pass if the second
    // callback never runs.
    bool okWasDefault = false;
    bool cancelWasDefault = true;
    QWidget* focusAtStart = nullptr;
    driver_->when(&dialog(), [&] {
        // The state is noted before any focus change here, because moving the focus can itself
        // change the default button.
        okWasDefault = ok->isDefault();
        cancelWasDefault = cancel->isDefault();
        focusAtStart = QApplication::focusWidget();
        QWidget* target = session_->control(list.toLatin1().constData());
        // When the file list is wanted it should already have the focus, and the test then uses
        // the focus that the showing itself gave.
        if (dialog().focusWidget() != target) {
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key_Return);
    });
    QCOMPARE(dialog().exec(), int(QDialog::Accepted));
    QVERIFY(driver_->done());
    QVERIFY(okWasDefault);
    QVERIFY(!cancelWasDefault);
    // Both lists in the data table get here with the file list focused first, whichever one
    // receives Enter afterwards.
    QCOMPARE(focusAtStart, &files());
}

// The names cover the filter: upper and mixed case endings count, while hidden files, other
// endings such as .jpeg and a folder called d.bmp do not. The contents are no pictures at all, so
// listing must go by name alone. Sorting by character codes would put X.JPG first instead of
// fourth.
void SelectDialogTest::fileListShowsPictureFilesByNameIgnoringCase() {
    for (const char* name : {"y.Bmp", "X.JPG", "a.bmp", "c.gif", "r.jpg", ".hidden.bmp",
                             "notes.txt", "z.jpeg", "e.bmp.txt"}) {
        folder_->bytes(name, "not a picture");
    }
    folder_->makeReadOnly("r.jpg");
    folder_->folder("d.bmp");
    start(folder_->path());
    QCOMPARE(entriesOf(&files()), QStringList({"a.bmp", "c.gif", "r.jpg", "X.JPG", "y.Bmp"}));
    // Filling the list selects nothing; that is left to the showing.
    QCOMPARE(files().itemIndex(), -1);
    QCOMPARE(files().fileName(), QString());
    QCOMPARE(files().directory(), folder_->path());
}

// A folder given with or without a final slash must yield the same path, without a doubled slash.
// Index 1 lies past the single entry and has to clear the selection rather than keep 0.
void SelectDialogTest::selectedPathJoinsTheFolderAndTheName() {
    folder_->bytes("a.bmp", "");
    lumivex::FileListBox list;
    list.setFileMask("*.bmp");
    for (const QString& directory : {folder_->path(), folder_->path() + "/"}) {
        list.setDirectory(directory);
        list.setItemIndex(0);
        QCOMPARE(list.fileName(), folder_->path("a.bmp"));
        list.setItemIndex(1);
        QCOMPARE(list.itemIndex(), -1);
        QCOMPARE(list.fileName(), QString());
    }
}

void SelectDialogTest::directoryListShowsTheWayDownAndTheSubfolders() {
    for (const char* name : {"c", "B", "a", ".hidden"}) {
        folder_->folder(name);
    }
    folder_->bytes("f.bmp", "");
    start(folder_->path());
    // Row 0 is the root and each part of the path takes one further row, so the current folder is
    // at row way.size(). For a path of two parts that is row 2, the subfolders a, B and c follow
    // at 3, 4 and 5, and way.size() + 2 is B.
    const QStringList way = folder_->path().split('/', Qt::SkipEmptyParts);
    QStringList expected = QStringList({"/"}) + way + QStringList({"a", "B", "c"});
    QCOMPARE(entriesOf(folders()), expected);
    QCOMPARE(folders()->currentRow(), way.size());
    QCOMPARE(folders()->selectedItems().size(), 1);
    QCOMPARE(folders()->entryPath(0), QString("/"));
    QCOMPARE(folders()->entryPath(static_cast<int>(way.size())), folder_->path());
    QCOMPARE(folders()->entryPath(static_cast<int>(way.size()) + 2), folder_->path("B"));
    QCOMPARE(folders()->directory(), folder_->path());
}

void SelectDialogTest::firstShowingSelectsAndPreviewsTheFirstFile() {
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->jpeg("b.jpg", pictureNumber(2));
    // Six signature bytes are enough, because this file is listed but never selected here.
    folder_->bytes("c.gif", "GIF89a");
    start(folder_->path());
    QVERIFY(FirstActivation);
    QVERIFY(show());
    QCOMPARE(entriesOf(&files()), QStringList({"a.bmp", "b.jpg", "c.gif"}));
    QCOMPARE(files().itemIndex(), 0);
    QVERIFY(workbench->SourceBitmap == pictureNumber(1));
    QVERIFY(preview()->hasPicture());
    QCOMPARE(sizeText(), QString("图像尺寸21*11"));
    QCOMPARE(dialog().focusWidget(), &files());
    // The flag drops once the first showing has succeeded; from then on a showing advances the
    // selection.
    QVERIFY(!FirstActivation);
    QCOMPARE(session_->beeps(), 0);
    QVERIFY(driver_->boxes().empty());
}

// The lists already show the start folder, so the first showing selects nothing; the next
// one advances from no selection to the only file.
void SelectDialogTest::firstShowingOfAOneFileFolderSelectsNothingUntilTheNext() {
    folder_->bmp("only.bmp", pictureNumber(3));
    start(folder_->path());
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), -1);
    QVERIFY(workbench->SourceBitmap.empty());
    QVERIFY(!preview()->hasPicture());
    QCOMPARE(sizeText(), QString("."));
    // Closing and showing again makes this a later showing, which moves from -1 to 0.
    QVERIFY(hide());
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), 0);
    QVERIFY(workbench->SourceBitmap == pictureNumber(3));
    QCOMPARE(sizeText(), QString("图像尺寸23*13"));
    QCOMPARE(session_->beeps(), 0);
}

// The selection moves down by one, from -1 to 0 as well. When there is no next entry it stays and
// a beep sounds, but a selected file is still loaded again.
void SelectDialogTest::laterShowingsAdvanceOrBeep_data() {
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("beeps");
    QTest::newRow("first to second") << 3 << 0 << 1 << 0;
    QTest::newRow("middle to last") << 3 << 1 << 2 << 0;
    QTest::newRow("last stays and loads again") << 3 << 2 << 2 << 1;
    QTest::newRow("none selected to first") << 3 << -1 << 0 << 0;
    QTest::newRow("only file stays") << 1 << 0 << 0 << 1;
    QTest::newRow("empty list") << 0 << -1 << -1 << 1;
}

void SelectDialogTest::laterShowingsAdvanceOrBeep() {
    QFETCH(int, fileCount);
    QFETCH(int, selected);
    QFETCH(int, expected);
    QFETCH(int, beeps);
    for (int i = 0; i < fileCount; ++i) {
        // Names run a.bmp, b.bmp, c.bmp, so the row of a file in the list equals its picture
        // number.
        folder_->bmp(QString("%1.bmp").arg(char('a' + i)), pictureNumber(i));
    }
    start(folder_->path());
    // This uses up the first showing, which follows other rules and must not beep even for an
    // empty folder.
    QVERIFY(show());
    QVERIFY(hide());
    QCOMPARE(session_->beeps(), 0);

    files().setItemIndex(selected);
    // Set after the selection, so that whatever is found later was loaded by the showing itself.
    workbench->SourceBitmap = marker();
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), expected);
    QCOMPARE(session_->beeps(), beeps);
    // With nothing to select the marker must survive; otherwise the picture at the expected row
    // must have replaced it, even if that row was selected before.
    QVERIFY(workbench->SourceBitmap == (expected < 0 ? marker() : pictureNumber(expected)));
    QCOMPARE(dialog().focusWidget(), &files());
}

// Only rows and scroll positions are examined, so empty files will do. Sixty are meant to exceed
// what the list shows at once.
void SelectDialogTest::laterShowingPutsTheEntryAboveTheSelectionOnTop() {
    for (int i = 0; i < 60; ++i) {
        // Padding to two digits makes the order of names the order of numbers: f02 comes before
        // f10.
        folder_->bytes(QString("f%1.bmp").arg(i, 2, 10, QChar('0')), "");
    }
    start(folder_->path());
    QVERIFY(show());
    QCOMPARE(files().topIndex(), 0);
    QVERIFY(hide());
    files().setItemIndex(29);
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), 30);
    // The selection went from 29 to 30 and the old entry, 29, became the top row, so the user
    // still sees what came before.
    QCOMPARE(files().topIndex(), 29);
    QVERIFY(hide());
    // Near the end the list scrolls as far as it can.
    files().setItemIndex(58);
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), 59);
    // Entry 58 would be on top by the same rule, but only 58 and 59 would then be visible, and the
    // list does not scroll past its end.
    QVERIFY(files().topIndex() < 58);
    QCOMPARE(files().verticalScrollBar()->value(), files().verticalScrollBar()->maximum());
}

void SelectDialogTest::activationRunsOncePerShowing() {
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->bmp("b.bmp", pictureNumber(2));
    folder_->bmp("c.bmp", pictureNumber(3));
    // A read-only file brings up a notice during the activation, which makes the dialog lose and
    // regain the activation within one showing.
    folder_->makeReadOnly("a.bmp");
    start(folder_->path());
    QVERIFY(show());
    // The read-only notice took the activation away and gave it back.
    QCOMPARE(driver_->boxes().size(), std::size_t{1});
    QCOMPARE(files().itemIndex(), 0);

    // Two more activations without a new showing: one sent directly and one asked of the window
    // system. The short wait lets queued events arrive before the selection is checked again.
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog(), &activation);
    dialog().activateWindow();
    QTest::qWait(20);
    QCOMPARE(files().itemIndex(), 0);
    QCOMPARE(driver_->boxes().size(), std::size_t{1});

    // Only hiding and showing again may advance, here from 0 to 1.
    QVERIFY(hide());
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), 1);
    QVERIFY(workbench->SourceBitmap == pictureNumber(2));
}

void SelectDialogTest::firstShowingMovesToTheStartDirectory_data() {
    QTest::addColumn<bool>("startDirectoryExists");
    QTest::newRow("start directory there") << true;
    QTest::newRow("start directory removed") << false;
}

void SelectDialogTest::firstShowingMovesToTheStartDirectory() {
    QFETCH(bool, startDirectoryExists);
    const QString startFolder = folder_->folder("start");
    const QString other = folder_->folder("other");
    folder_->bmp("start/s1.bmp", pictureNumber(1));
    folder_->bmp("start/s2.bmp", pictureNumber(2));
    folder_->bmp("other/o1.bmp", pictureNumber(3));
    folder_->bmp("other/o2.bmp", pictureNumber(4));
    start(startFolder);
    // Takes the lists away from the start folder before the dialog has ever been shown, so the
    // first showing has somewhere to move back from.
    folders()->setDirectory(other);
    QCOMPARE(files().directory(), other);
    if (!startDirectoryExists) {
        // This path was never created, so the move must fail quietly and leave the lists in the
        // other folder.
        ImageDirectory = folder_->path("gone");
    }
    QVERIFY(show());
    const QString expected = startDirectoryExists ? startFolder : other;
    QCOMPARE(folders()->directory(), expected);
    QCOMPARE(QDir::currentPath(), expected);
    // The first file is selected in both cases, and its picture number, 1 or 3, tells the folders
    // apart.
    QCOMPARE(files().itemIndex(), 0);
    QVERIFY(workbench->SourceBitmap == pictureNumber(startDirectoryExists ? 1 : 3));
}

void SelectDialogTest::failedFirstShowingCountsAsFirstAgain() {
    // The two signature letters are followed by just three bytes, so reading breaks off inside the
    // header.
    folder_->bytes("a.bmp", "BM\x01\x02\x03");
    folder_->bmp("b.bmp", pictureNumber(2));
    folder_->bmp("c.bmp", pictureNumber(3));
    start(folder_->path());
    QVERIFY(show());
    QCOMPARE(driver_->boxTexts(), QStringList({"Stream read error"}));
    QVERIFY(FirstActivation);

    // Selecting entry 1 separates the two outcomes: a later showing would advance to 2 and load
    // c.bmp, while a first one goes back to 0 and meets the broken file again.
    files().setItemIndex(1);
    QVERIFY(hide());
    QVERIFY(show());
    QCOMPARE(files().itemIndex(), 0);
    QCOMPARE(driver_->boxTexts(), QStringList({"Stream read error", "Stream read error"}));
    QCOMPARE(session_->beeps(), 0);
}

// The clicked folder is not the first subfolder, so landing in it cannot come from a default
// choice. One click has to move the lists and the process's current directory, select and load the
// first file, and hand the focus to the file list.
void SelectDialogTest::oneClickOnASubfolderEntersItAndPreviewsItsFirstFile() {
    folder_->bmp("top.bmp", pictureNumber(1));
    folder_->folder("c");
    folder_->bmp("c/c1.bmp", pictureNumber(2));
    folder_->bmp("c/c2.bmp", pictureNumber(3));
    folder_->folder("a");
    start(folder_->path());
    QVERIFY(show());
    click(folders(), "c");
    QCOMPARE(folders()->directory(), folder_->path("c"));
    QCOMPARE(QDir::currentPath(), folder_->path("c"));
    QCOMPARE(folders()->currentItem()->text(), QString("c"));
    QCOMPARE(entriesOf(&files()), QStringList({"c1.bmp", "c2.bmp"}));
    QCOMPARE(files().itemIndex(), 0);
    QVERIFY(workbench->SourceBitmap == pictureNumber(2));
    QCOMPARE(sizeText(), QString("图像尺寸22*12"));
    QCOMPARE(dialog().focusWidget(), &files());
    QVERIFY(driver_->boxes().empty());
}

void SelectDialogTest::clickOnTheCurrentFolderChangesNothing() {
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->folder("sub");
    start(folder_->path());
    QVERIFY(show());
    const QStringList before = entriesOf(folders());
    workbench->SourceBitmap = marker();
    // The last part of the path is the text of the current folder's own entry.
    click(folders(), folder_->path().section('/', -1));
    QCOMPARE(entriesOf(folders()), before);
    QCOMPARE(folders()->directory(), folder_->path());
    // An unchanged marker shows that the file was not loaded a second time, which the lists alone
    // would not reveal.
    QVERIFY(workbench->SourceBitmap == marker());
}

void SelectDialogTest::arrowKeyInTheDirectoryListEntersTheFolder() {
    folder_->folder("a");
    folder_->folder("b");
    folder_->bmp("a/x.bmp", pictureNumber(4));
    start(folder_->path());
    QVERIFY(show());
    folders()->setFocus();
    // The subfolders follow the current folder directly, so one step down lands on a, and moving
    // the selection by key enters it just as a click does.
    QTest::keyClick(folders(), Qt::Key_Down);
    QCOMPARE(folders()->directory(), folder_->path("a"));
    QVERIFY(workbench->SourceBitmap == pictureNumber(4));
    QCOMPARE(dialog().focusWidget(), &files());
}

// The first click enters the folder; the entry the pointer is over afterwards is another folder,
// which the double click must not enter.
void SelectDialogTest::doubleClickEntersOnlyTheClickedFolder() {
    for (const char* name : {"a", "b", "c", "c/x", "c/y", "c/y/z"}) {
        folder_->folder(name);
    }
    start(folder_->path());
    QVERIFY(show());
    const QList<QListWidgetItem*> entry = folders()->findItems("c", Qt::MatchExactly);
    QCOMPARE(entry.size(), 1);
    // The point is taken before the list is rebuilt and stays fixed, like a pointer that does not
    // move between the clicks.
    const QPoint at = folders()->visualItemRect(entry.first()).center();
    // A double click as the window system delivers it.
    QTest::mouseClick(folders()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(folders()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(folders()->directory(), folder_->path("c"));
    // Entering c removes a and b from the list, so c moves up two rows and its subfolders x and y
    // follow. The point that was on c is now on y, which proves that the second click had a wrong
    // folder to enter.
    QCOMPARE(folders()->itemAt(at)->text(), QString("y"));
}

void SelectDialogTest::folderWithoutPicturesKeepsThePreview() {
    folder_->bmp("a.bmp", pictureNumber(1));
    folder_->bmp("b.bmp", pictureNumber(2));
    folder_->folder("empty");
    // The folder is not empty on disk, but nothing in it passes the file mask.
    folder_->bytes("empty/notes.txt", "text");
    start(folder_->path());
    QVERIFY(show());
    const QRect placed = preview()->geometry();
    click(folders(), "empty");
    QCOMPARE(folders()->directory(), folder_->path("empty"));
    QCOMPARE(files().count(), 0);
    QCOMPARE(files().itemIndex(), -1);
    // With no file to select, bitmap, label and preview all keep what a.bmp left there.
    QVERIFY(workbench->SourceBitmap == pictureNumber(1));
    QCOMPARE(sizeText(), QString("图像尺寸21*11"));
    QVERIFY(preview()->hasPicture());
    QCOMPARE(preview()->geometry(), placed);
    QVERIFY(driver_->boxes().empty());
}

void SelectDialogTest::folderThatCannotBeEnteredIsReportedAndTheListsStay() {
    folder_->bmp("a.bmp", pictureNumber(1));
    const QString gone = folder_->folder("gone");
    start(folder_->path());
    QVERIFY(show());
    // Removed only after the lists were filled, so the entry is still there to click.
    QVERIFY(QDir(gone).removeRecursively());
    const QStringList before = entriesOf(folders());
    const int current = folders()->currentRow();

    click(folders(), "gone");
    QCOMPARE(driver_->boxTexts(),
             QStringList({"Cannot open folder \"" + gone + "\". No such file or directory"}));
    QCOMPARE(folders()->directory(), folder_->path());
    QCOMPARE(QDir::currentPath(), folder_->path());
    QCOMPARE(entriesOf(folders()), before);
    // The click itself moved the list to the dead entry, so both the current row and the
    // highlighted one have to be put back.
    QCOMPARE(folders()->currentRow(), current);
    QCOMPARE(folders()->selectedItems().value(0), folders()->item(current));
    QCOMPARE(entriesOf(&files()), QStringList({"a.bmp"}));
}

// Uses the roots really mounted on the machine, so the checks compare the box with the root list
// instead of fixed names.
void SelectDialogTest::driveBoxHoldsTheRootOfTheCurrentFolder() {
    start(folder_->path());
    const std::vector<MountedRoot>& roots = drives()->roots();
    QVERIFY(!roots.empty());
    QCOMPARE(roots.front().path, QString("/"));
    QCOMPARE(drives()->drive(), lumivex::rootHolding(folder_->path(), roots));
    // The folder list starts at the drive shown in the box, so the two must agree.
    QCOMPARE(folders()->item(0)->text(), drives()->drive());
    QVERIFY(drives()->currentText().startsWith(drives()->drive()));
    QCOMPARE(drives()->count(), static_cast<int>(roots.size()));
}

void SelectDialogTest::startOnTwoDrives(const std::function<bool(const QString&)>& ready) {
    folder_->folder("d1");
    folder_->folder("d2");
    folder_->bmp("d1/p.bmp", pictureNumber(1));
    folder_->bmp("d2/q.bmp", pictureNumber(2));
    folder_->bmp("d2/r.bmp", pictureNumber(3));
    start(folder_->path());
    // The query replaces the real size lookup: it records the root and answers with a size or with
    // nothing, which stands for a drive that is not ready. The predicate is captured by value
    // because the dialog keeps the query after this function has returned.
    dialog().setDriveSizeQuery([this, ready](const QString& root) {
        queried_ << root;
        return ready(root) ? std::optional<std::uint64_t>(1) : std::nullopt;
    });
    // The positions matter to the tests: 0 is the system root, 1 is d1, 2 is d2, and 3 is a folder
    // that is never created.
    drives()->setRoots({{"/", "system", "ext4"},
                        {folder_->path("d1"), "one", "vfat"},
                        {folder_->path("d2"), "two", "vfat"},
                        {folder_->path("missing"), "none", "vfat"}});
    // The query is already installed, so this move onto d1 is the first one recorded.
    // ImageDirectory is set to the same folder afterwards so that the first showing stays there.
    folders()->setDirectory(folder_->path("d1"));
    ImageDirectory = folder_->path("d1");
}

void SelectDialogTest::pickingADriveTestsTheHeldDriveThenMovesTheLists() {
    startOnTwoDrives([](const QString&) { return true; });
    // The lists moved onto another drive by themselves: the box follows without a click.
    QCOMPARE(drives()->drive(), folder_->path("d1"));
    QCOMPARE(drives()->currentIndex(), 1);
    QCOMPARE(queried_, QStringList({folder_->path("d1")}));
    // d1 is now a root of its own, so it appears with its full path and no way down from "/" above
    // it.
    QCOMPARE(entriesOf(folders()), QStringList({folder_->path("d1")}));
    QVERIFY(show());
    // Drops the queries made during setup and showing, so that the list below holds only those of
    // the pick.
    queried_.clear();

    drives()->setFocus();
    QTest::keyClick(drives(), Qt::Key_Down);
    // First the click with the drive held before the pick, then the move's change.
    QCOMPARE(queried_, QStringList({folder_->path("d1"), folder_->path("d2")}));
    QCOMPARE(drives()->drive(), folder_->path("d2"));
    QCOMPARE(folders()->directory(), folder_->path("d2"));
    QCOMPARE(entriesOf(&files()), QStringList({"q.bmp", "r.bmp"}));
    QCOMPARE(files().itemIndex(), 0);
    QVERIFY(workbench->SourceBitmap == pictureNumber(2));
    QVERIFY(driver_->boxes().empty());

    // Picking the drive held runs the click and moves nothing.
    queried_.clear();
    // The index is already 2, so no key press would change it. Emitting the signal stands for a
    // user choosing the same entry again.
    emit drives()->activated(2);
    QCOMPARE(queried_, QStringList({folder_->path("d2")}));
    QCOMPARE(folders()->directory(), folder_->path("d2"));
}

// A drive that fails the test at the pick is reported but does not stop the move, so the first
// file of d2 gets selected. If the new drive fails, the lists still go there, but nothing is
// selected.
void SelectDialogTest::driveThatIsNotReadyIsReported_data() {
    QTest::addColumn<QString>("notReady");
    QTest::addColumn<int>("selected");
    QTest::newRow("the drive held at the pick") << "d1" << 0;
    QTest::newRow("the drive moved to") << "d2" << -1;
}

void SelectDialogTest::driveThatIsNotReadyIsReported() {
    QFETCH(QString, notReady);
    QFETCH(int, selected);
    const QString root = folder_->path(notReady);
    startOnTwoDrives([&](const QString& queried) { return queried != root; });
    QVERIFY(show());
    // With d1 not ready, the setup may already have brought up reports; the check below is about
    // the single one caused by the pick.
    driver_->forgetBoxes();
    workbench->SourceBitmap = marker();
    drives()->setFocus();

    QTest::keyClick(drives(), Qt::Key_Down);
    QCOMPARE(driver_->boxTexts(), QStringList({"驱动设备没准备好"}));
    QCOMPARE(folders()->directory(), folder_->path("d2"));
    QCOMPARE(files().itemIndex(), selected);
    if (selected < 0) {
        QVERIFY(workbench->SourceBitmap == marker());
        // Nothing was previewed, so the focus stays on the drive box, ready for another pick.
        QCOMPARE(dialog().focusWidget(), drives());
    } else {
        QVERIFY(workbench->SourceBitmap == pictureNumber(2));
    }
}

// The box shows the drive the lists are on, so that picking the drive again tries it again.
void SelectDialogTest::driveThatCannotBeEnteredLeavesTheListsAndTheBox() {
    startOnTwoDrives([](const QString&) { return true; });
    QVERIFY(show());
    drives()->setFocus();
    // Setting the index from code does not emit activated(), so the signal that a user's pick
    // would send follows by hand.
    drives()->setCurrentIndex(3);
    emit drives()->activated(3);
    QCOMPARE(driver_->boxTexts(), QStringList({"Cannot open folder \"" + folder_->path("missing") +
                                               "\". No such file or directory"}));
    QCOMPARE(folders()->directory(), folder_->path("d1"));
    QCOMPARE(drives()->drive(), folder_->path("d1"));
    // The box was put on 3 above and must return to 1, the drive of the folder still shown.
    QCOMPARE(drives()->currentIndex(), 1);
    QCOMPARE(entriesOf(&files()), QStringList({"p.bmp"}));
}

// No query is installed here, so the dialog's own size lookup answers. An existing folder counts
// as ready even if it is no mount point, while a missing or an empty path does not.
void SelectDialogTest::isDriveReadyAsksTheSizeOfTheRoot() {
    start(folder_->path());
    QVERIFY(dialog().IsDriveReady("/"));
    QVERIFY(dialog().IsDriveReady(folder_->path()));
    QVERIFY(!dialog().IsDriveReady(folder_->path("missing")));
    QVERIFY(!dialog().IsDriveReady(QString()));
}

// Supplies main() with a QApplication. The generated file is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(SelectDialogTest)
#include "select_dialog_test.moc"
