/*
 * Drives the main window with simulated keys and mouse input, then checks the widgets found by
 * object name, the pixels they show and the buffers behind the global workbench. Qt Test wraps
 * each run of a test function in init and cleanup, so a test begins with a newly built, shown and
 * active form. A typical image test puts a picture in place with open, starts a command with
 * choose or the slider, and compares the buffers and paint boxes with what lumivex::apply gives
 * for the same input. The workbench and ClosingFlag are globals that the form's destruction
 * changes, so one form must be gone before the next is built.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/VistrelMainUnit.h"
#include "core/command.h"
#include "tests/test_images.h"
#include "tests/widget_pixels.h"
#include "tests/window_child.h"

using lumivex::Command;
using lumivex::Image;
using lumivex::workbench;
using lumivex::testing::Rgb;
using lumivex::testing::shownBy;

// Lets a Command travel in a QVariant, which the "command" column of the menu test's data table
// needs. The macro has to stand outside any namespace and before the first use of the type in
// QTest::addColumn or QFETCH.
Q_DECLARE_METATYPE(lumivex::Command)

namespace {

// Design places are multiplied by 0.8. The 96 is the screen resolution that initTestCase insists
// on; at another resolution the expected positions below would not apply.
constexpr qreal kScale = 96.0 / 120.0;
const Rgb kSilver{192, 192, 192};

// Rounds to the nearest pixel, each coordinate and each length by itself: 173 becomes 138.4 and so
// 138, while a width of 532 becomes 425.6 and so 426. Scaling a right edge instead of a width
// could therefore come out one pixel different.
int scaled(int designPixels) {
    return qRound(designPixels * kScale);
}

bool isUniform(const Image& image, Rgb colour) {
    return image == lumivex::testing::uniformImage(image.width(), image.height(), colour);
}

// Pure black, pure white and mixed pixels, so that every command changes something and no two
// commands give the same result.
Image blackAndWhiteImage(int width, int height) {
    return lumivex::testing::randomImage(width, height, 7, 2);
}

// One column for each gray level from 0 to 255, so that every threshold gives its own result.
Image grayRamp() {
    // The width must stay 256, because x itself is used as the gray level and a further column
    // would go beyond 255.
    Image image(256, 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 256; ++x) {
            lumivex::testing::setPixel(image, x, y, {x, x, x});
        }
    }
    return image;
}

// The view shows `image` from its scroll position on, and silver where the image ends.
bool viewShows(QScrollArea* view, const Image& image) {
    // Grabs the viewport rather than the paint box, so the area beside a small picture is checked
    // too. With the scroll bars at 123 and 77, the viewport's pixel (0,0) is compared with the
    // image's pixel (123,77). The first difference ends the comparison and is logged with its
    // viewport coordinates, since the caller sees only true or false.
    const Image shown = shownBy(view->viewport());
    const QPoint origin(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            // Only the upper bounds need a test: scroll positions and viewport coordinates do not
            // go below zero here.
            const bool inImage = at.x() < image.width() && at.y() < image.height();
            const Rgb expected =
                inImage ? lumivex::testing::pixelAt(image, at.x(), at.y()) : kSilver;
            if (lumivex::testing::pixelAt(shown, x, y) != expected) {
                qWarning("%s differs at %d,%d", qPrintable(view->objectName()), x, y);
                return false;
            }
        }
    }
    return true;
}

// Asks the style where it draws the handle, in the slider's own coordinates. The style knows the
// slider only through the option, so range, position and ticks are copied into it; a value left
// out would move the computed rectangle away from the visible handle. Copying upsideDown straight
// from invertedAppearance fits a horizontal slider in a left-to-right layout, as used here.
QRect handleRect(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

}  // namespace

// Qt Test finds the private slots by name and runs them as tests in the order of their
// declaration. A slot ending in _data fills the table for the test of the same name, which then
// runs once for each row. The helpers further down are not slots and so are not taken for tests.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuBarHoldsTheCommandsInOrder();
    void controlsSitAtTheirDesignPlacesScaledToTheScreen_data();
    void controlsSitAtTheirDesignPlacesScaledToTheScreen();
    void labelsUseTheChineseFontAndTheirColours_data();
    void labelsUseTheChineseFontAndTheirColours();
    void windowIsCentredAtItsDesignSize();
    void transferGlyphIsTheBlueLeftArrow();
    void windowIconIsSixteenPixelsInSixteenColours();
    void startsWithEmptyBuffersInTheStartDirectory();

    void beforeAnyImageNothingIsDrawn();
    void menuItemsRunTheirCommandsOnTheSource_data();
    void menuItemsRunTheirCommandsOnTheSource();
    void everyCommandHasOneMenuItemAndEveryItemAKnownCommand();
    void transferFeedsTheResultBackAndRecallRestoresTheOpenedImage();
    void viewsScrollOnlyImagesLargerThanThemselves_data();
    void viewsScrollOnlyImagesLargerThanThemselves();
    void windowScrollsWhenSmallerThanItsControls();
    void tabVisitsTheFourControlsInTheirOrder();
    void focusedViewShowsAFocusFrameAroundItself_data();
    void focusedViewShowsAFocusFrameAroundItself();
    void focusedTransferButtonIsPressedByEnterAndSpace_data();
    void focusedTransferButtonIsPressedByEnterAndSpace();
    void keysTheControlsLeaveDoNotScrollTheWindow_data();
    void keysTheControlsLeaveDoNotScrollTheWindow();
    void resizeFitsTheLeftViewToTheSource_data();
    void resizeFitsTheLeftViewToTheSource();

    void sliderStepsAndRethresholds_data();
    void sliderStepsAndRethresholds();
    void draggingTheSliderThresholdsTheSourceAtEveryStep();

    void helpChangesNoImage();
    void exitClosesTheWindowAndDestructionFreesTheBuffers();

  private:
    // Looks the widget up in the present form each time. The pointer it returns ends with that
    // form, so a test that replaces form_ must ask again.
    template <typename T = QWidget>
    T* child(const char* name) const {
        return lumivex::testing::childOf<T>(*form_, name);
    }

    // As after an Open: `image` in SourceBitmap, then InitialImages.
    void open(const Image& image) {
        // The buffer has to be filled before the call, because InitialImages sets up the window
        // from it: afterwards both paint boxes have the picture's size and ResultBitmap equals the
        // source until a command runs.
        workbench->SourceBitmap = image;
        form_->InitialImages();
    }

    // Alt with the menu's access key, then the item's access key.
    void choose(Qt::Key menuKey, Qt::Key itemKey) {
        // Keys go first to the window and then to the popup, so the popup must be up before the
        // item's key is sent and gone before the next choice begins. A wait that fails records the
        // failure and returns from this helper, not from the test that called it.
        QTest::keyClick(form_.get(), menuKey, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), itemKey);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    // Sole owner of the window. Destroying it also releases the workbench and sets ClosingFlag to
    // "Y".
    std::unique_ptr<TVistrelForm> form_;
};

// Tests close their windows again and again, and by default Qt would ask the application to quit
// when the last one closes. The resolution check stops the whole run at once, instead of letting
// every geometry test fail with puzzling numbers.
void MainWindowTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
}

// The flags are cleared before the form is built because the previous form's destruction leaves
// ClosingFlag at "Y", and with that value a resize no longer fits the left view to the source.
// Waiting for the active window matters for the keyboard tests: QApplication::focusWidget() gives
// a widget only while a window of the application is active.
void MainWindowTest::init() {
    // The unit's shared state as at the program's start.
    ClosingFlag.clear();
    LastFileName.clear();
    form_ = std::make_unique<TVistrelForm>();
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// Runs after a failed test as well, so a failure does not leave its window or its buffers to the
// next test. When the test has already reset form_, this does nothing.
void MainWindowTest::cleanup() {
    form_.reset();
}

void MainWindowTest::menuBarHoldsTheCommandsInOrder() {
    struct Item {
        QString name;
        QString caption;
        // A vector of the still incomplete Item is allowed as a member since C++17; it lets one
        // structure describe both a menu and its items, whose own lists stay empty.
        std::vector<Item> items;
    };
    const std::vector<Item> expected = {
        {"FileItems",
         "文件(&F)",
         {{"OpenImage", "打开文件(&O)", {}},
          {"SaveAs", "另存为(&S)", {}},
          {"Exit", "退出(&X)", {}}}},
        {"Vistrel",
         "图像处理(&P)",
         {{"LoadPrimitiveImage", "调用原始图像(&O)", {}},
          {"Gray1", "灰度化(&G)", {}},
          {"TwoValue", "二值化(&T)", {}},
          {"InvertImage", "反色(&I)", {}},
          {"Filter", "中值滤波(&F)", {}},
          {"Sobel", "Sobel边缘检测(&S)", {}},
          {"Prewitt", "Prewitt边缘检测(&P)", {}},
          {"Erode", "图像腐蚀(&E)", {}},
          {"Dilate", "图像膨胀(&D)", {}}}},
        {"ViewItems",
         "查看(&V)",
         {{"ZoomIn", "放大(&I)", {}},
          {"ZoomOut", "缩小(&O)", {}},
          {"ActualSize", "实际大小(&A)", {}},
          {"FitToWindow", "适合窗口(&F)", {}},
          {"PixelViewer", "像素查看器(&P)", {}},
          {"Histogram", "直方图(&H)", {}}}},
        {"Help", "帮助(&H)", {{"About", "关于 Lumivex(&A)", {}}}},
    };
    const QList<QAction*> menus = child<QMenuBar>("MainMenu1")->actions();
    QCOMPARE(menus.size(), qsizetype(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QAction* top = menus[static_cast<qsizetype>(m)];
        QCOMPARE(top->text(), expected[m].caption);
        // A menu bar action without a menu counts as having no items and is known by its own
        // object name; with a menu, the name is looked for on the QMenu. This keeps a missing menu
        // a failed comparison instead of a null pointer access.
        const QList<QAction*> items = top->menu() ? top->menu()->actions() : QList<QAction*>();
        QCOMPARE(top->menu() ? top->menu()->objectName() : top->objectName(), expected[m].name);
        QCOMPARE(items.size(), qsizetype(expected[m].items.size()));
        for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
            QAction* item = items[static_cast<qsizetype>(i)];
            QCOMPARE(item->objectName(), expected[m].items[i].name);
            QCOMPARE(item->text(), expected[m].items[i].caption);
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(!item->isCheckable());
            QVERIFY(item->isEnabled());
        }
    }
}

// The rectangles are in design pixels, before scaling: Label1 at (173,10) is expected at (138,8).
// Where sizesToText is true, the width and height given here are not compared.
void MainWindowTest::controlsSitAtTheirDesignPlacesScaledToTheScreen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<bool>("sizesToText");
    QTest::newRow("Label1") << "Label1" << QRect(173, 10, 115, 31) << true;
    QTest::newRow("Label2") << "Label2" << QRect(774, 10, 115, 31) << true;
    QTest::newRow("Label3") << "Label3" << QRect(513, 513, 138, 31) << true;
    QTest::newRow("TwoValueLabel") << "TwoValueLabel" << QRect(648, 516, 42, 31) << true;
    QTest::newRow("ScrollBox1") << "ScrollBox1" << QRect(9, 46, 532, 459) << false;
    QTest::newRow("ScrollBox2") << "ScrollBox2" << QRect(603, 45, 540, 460) << false;
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(558, 216, 28, 28) << false;
    QTest::newRow("TwoValueTrackBar") << "TwoValueTrackBar" << QRect(504, 546, 169, 50) << false;
}

void MainWindowTest::controlsSitAtTheirDesignPlacesScaledToTheScreen() {
    QFETCH(QString, name);
    QFETCH(QRect, design);
    QFETCH(bool, sizesToText);
    QWidget* control = child(name.toLatin1().constData());
    QCOMPARE(control->pos(), QPoint(scaled(design.x()), scaled(design.y())));
    // A label's size follows from its font and text, so it is compared with the size hint; the
    // other controls must have their scaled design size, for example 22 by 22 for the 28 by 28
    // button.
    if (sizesToText) {
        QCOMPARE(control->size(), control->sizeHint());
    } else {
        QCOMPARE(control->size(), QSize(scaled(design.width()), scaled(design.height())));
    }
}

void MainWindowTest::labelsUseTheChineseFontAndTheirColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Label1") << "Label1"
                            << "待处理图像" << QColor(0, 255, 0);
    QTest::newRow("Label2") << "Label2"
                            << "处理后图像" << QColor(0, 0, 255);
    QTest::newRow("Label3") << "Label3"
                            << "二值化阀值：" << QColor(255, 0, 0);
    QTest::newRow("TwoValueLabel") << "TwoValueLabel"
                                   << "127" << QColor(255, 0, 0);
}

void MainWindowTest::labelsUseTheChineseFontAndTheirColours() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    auto* label = child<QLabel>(name.toLatin1().constData());
    QCOMPARE(label->text(), text);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    // 23 design pixels become 18.4 and so 18. Comparing the pixel size also shows that the font
    // was not set in points, for which pixelSize() returns -1.
    QCOMPARE(label->font().pixelSize(), scaled(23));
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().families().value(0), QString("微软雅黑"));
    // The font actually used must have the Chinese characters.
    const QString used = QFontInfo(label->font()).family();
    QVERIFY2(used.contains("CJK") || used == "微软雅黑" || used == "Microsoft YaHei",
             qPrintable(used));
}

void MainWindowTest::windowIsCentredAtItsDesignSize() {
    // The design size is that of the whole window with its frame: 978 by 540 after scaling. On an
    // available area 1920 wide starting at 0, the left edge is (1920 - 978) / 2 = 471; on one 800
    // wide the half difference is -89, and the maximum keeps the edge at 0.
    const QRect outer = form_->frameGeometry();
    QCOMPARE(outer.size(), QSize(scaled(1222), scaled(675)));
    const QRect screen = form_->screen()->availableGeometry();
    // Where the screen is too small, the window's top-left corner stays on it.
    const int left = std::max(screen.left(), screen.left() + (screen.width() - outer.width()) / 2);
    const int top = std::max(screen.top(), screen.top() + (screen.height() - outer.height()) / 2);
    QCOMPARE(outer.topLeft(), QPoint(left, top));
    QCOMPARE(form_->windowTitle(), QString("Lumivex"));
}

void MainWindowTest::transferGlyphIsTheBlueLeftArrow() {
    struct Span {
        int first;
        int last;
    };
    // Blue columns of each row, from the top.
    const Span blue[16] = {{7, 7},  {6, 7},  {5, 7}, {4, 7}, {3, 7}, {2, 7}, {1, 15}, {0, 15},
                           {0, 15}, {1, 15}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7},  {7, 7}};
    auto* button = child<QPushButton>("BitBtn1");
    QCOMPARE(button->iconSize(), QSize(16, 16));
    // Converting to ARGB32 gives a known format with alpha not multiplied into the colours, so the
    // pixels can be compared exactly.
    const QImage glyph =
        button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(glyph.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool isBlue = x >= blue[y].first && x <= blue[y].last;
            const QRgb pixel = glyph.pixel(x, y);
            if (isBlue) {
                // qRgb yields an opaque colour, so this demands full opacity as well as pure blue.
                // Outside the arrow only the alpha counts, because the colour of a fully
                // transparent pixel is never seen.
                QVERIFY2(pixel == qRgb(0, 0, 255), qPrintable(QString("%1,%2").arg(x).arg(y)));
            } else {
                QVERIFY2(qAlpha(pixel) == 0, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
    }
}

void MainWindowTest::windowIconIsSixteenPixelsInSixteenColours() {
    const QIcon icon = form_->windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    const QImage picture = icon.pixmap(16, 16).toImage();
    // Collects distinct values with their alpha, so transparency takes one of the sixteen places.
    // The lower limit rules out an icon of one colour, such as an empty one.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    QVERIFY(colours.size() > 1);
    QVERIFY(colours.size() <= 16);
}

void MainWindowTest::startsWithEmptyBuffersInTheStartDirectory() {
    // The form from init was built in another directory, so a new one is needed. It must be
    // destroyed first: assigning over it would build the new form and only then destroy the old
    // one, whose destruction sets the shared workbench to null.
    form_.reset();
    const QString before = QDir::currentPath();
    QTemporaryDir start;
    QVERIFY(QDir::setCurrent(start.path()));
    form_ = std::make_unique<TVistrelForm>();
    // Read back from Qt rather than taken from start.path(), since the system may report the same
    // directory under a path with symbolic links resolved. The old directory is restored before
    // the checks, so that a failing check cannot leave later tests in a directory that is being
    // deleted.
    const QString startDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(before));

    QCOMPARE(ImageDirectory, startDirectory);
    QVERIFY(workbench != nullptr);
    for (const Image* buffer :
         {&workbench->SourceBitmap, &workbench->ResultBitmap, &workbench->WorkBitmap,
          &workbench->OutputBitmap, &workbench->PrimitiveBitmap}) {
        QVERIFY(buffer->empty());
    }
    QCOMPARE(child<QLabel>("TwoValueLabel")->text(), QString("127"));
    auto* slider = child<QSlider>("TwoValueTrackBar");
    QCOMPARE(slider->value(), 127);
    QCOMPARE(slider->tickInterval(), 20);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QVERIFY(!form_->DoubleBuffered);
}

void MainWindowTest::beforeAnyImageNothingIsDrawn() {
    // Goes through all nine items of the image menu, recall included, with nothing opened. The
    // buffers must stay empty, yet the slider still moves from 127 to 128 and its label follows,
    // because the threshold does not depend on a picture.
    for (Qt::Key key : {Qt::Key_G, Qt::Key_T, Qt::Key_I, Qt::Key_F, Qt::Key_S, Qt::Key_P, Qt::Key_E,
                        Qt::Key_D, Qt::Key_O}) {
        choose(Qt::Key_P, key);
    }
    QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
    auto* slider = child<QSlider>("TwoValueTrackBar");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);

    QCOMPARE(child<QLabel>("TwoValueLabel")->text(), QString("128"));
    for (const Image* buffer :
         {&workbench->SourceBitmap, &workbench->ResultBitmap, &workbench->WorkBitmap,
          &workbench->OutputBitmap, &workbench->PrimitiveBitmap}) {
        QVERIFY(buffer->empty());
    }
    for (const char* view : {"ScrollBox1", "ScrollBox2"}) {
        QVERIFY2(isUniform(shownBy(child<QScrollArea>(view)->viewport()), kSilver), view);
    }
}

void MainWindowTest::menuItemsRunTheirCommandsOnTheSource_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Command>("command");
    // The last column is the form's DoubleBuffered value after the command: true for Median, Sobel
    // and Prewitt, false for the others. A new form starts with false, so the true rows show that
    // the command sets it.
    QTest::addColumn<bool>("doubleBuffered");
    QTest::newRow("Gray1") << int(Qt::Key_G) << Command::Gray << false;
    QTest::newRow("TwoValue") << int(Qt::Key_T) << Command::Threshold << false;
    QTest::newRow("InvertImage") << int(Qt::Key_I) << Command::Invert << false;
    QTest::newRow("Filter") << int(Qt::Key_F) << Command::Median << true;
    QTest::newRow("Sobel") << int(Qt::Key_S) << Command::Sobel << true;
    QTest::newRow("Prewitt") << int(Qt::Key_P) << Command::Prewitt << true;
    QTest::newRow("Erode") << int(Qt::Key_E) << Command::Erode << false;
    QTest::newRow("Dilate") << int(Qt::Key_D) << Command::Dilate << false;
}

void MainWindowTest::menuItemsRunTheirCommandsOnTheSource() {
    QFETCH(int, key);
    QFETCH(Command, command);
    QFETCH(bool, doubleBuffered);
    const Image source = blackAndWhiteImage(40, 30);
    open(source);

    choose(Qt::Key_P, Qt::Key(key));

    // 127 is the slider's starting value, which the form uses for Threshold. The next check guards
    // the test itself: after open the result already equals the source, so a command without
    // effect on this picture would let a dead menu item pass.
    const Image expected = lumivex::apply(command, source, 127);
    QVERIFY(expected != source);
    QVERIFY(workbench->ResultBitmap == expected);
    QVERIFY(workbench->OutputBitmap == expected);
    QVERIFY(workbench->SourceBitmap == source);
    QVERIFY(shownBy(child("PaintBox2")) == expected);
    QVERIFY(shownBy(child("PaintBox1")) == source);
    QCOMPARE(form_->DoubleBuffered, doubleBuffered);
}

// The form names each item's command: a command of the table without an item, or an item whose
// name the table does not know, would be a menu that cannot run it.
void MainWindowTest::everyCommandHasOneMenuItemAndEveryItemAKnownCommand() {
    std::map<std::string, int> items;
    for (const QAction* action : form_->findChildren<QAction*>()) {
        // Actions without the property, which name no command of the table, are passed over; a
        // name that is present must be known to commandFromName.
        const QString name = action->property("command").toString();
        if (!name.isEmpty()) {
            QVERIFY2(lumivex::commandFromName(name.toStdString()).has_value(),
                     qPrintable(action->objectName()));
            ++items[name.toStdString()];
        }
    }
    for (Command command : lumivex::allCommands()) {
        // Indexing the map adds a zero for a name not yet in it, so a command without an item
        // fails as 0 against 1, and one with two items as 2 against 1.
        QCOMPARE(items[std::string(lumivex::commandName(command))], 1);
    }
}

void MainWindowTest::transferFeedsTheResultBackAndRecallRestoresTheOpenedImage() {
    Image dot(9, 9);
    lumivex::testing::setPixel(dot, 4, 4, {0, 0, 0});
    open(dot);
    const Image once = lumivex::apply(Command::Dilate, dot);
    // The expected picture for a second Dilate that starts from the transferred result. Had the
    // transfer not replaced the source, the second run would give `once` again.
    const Image twice = lumivex::apply(Command::Dilate, once);

    choose(Qt::Key_P, Qt::Key_D);
    QVERIFY(shownBy(child("PaintBox2")) == once);

    QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
    QVERIFY(workbench->SourceBitmap == once);
    QVERIFY(shownBy(child("PaintBox1")) == once);
    QVERIFY(workbench->ResultBitmap == once);

    choose(Qt::Key_P, Qt::Key_D);
    QVERIFY(workbench->ResultBitmap == twice);
    QVERIFY(shownBy(child("PaintBox2")) == twice);

    // Recall changes only the source side: the opened picture returns on the left, while the
    // result of the second Dilate stays in its buffer and on the right.
    choose(Qt::Key_P, Qt::Key_O);
    QVERIFY(workbench->SourceBitmap == dot);
    QVERIFY(shownBy(child("PaintBox1")) == dot);
    QVERIFY(workbench->ResultBitmap == twice);
    QVERIFY(shownBy(child("PaintBox2")) == twice);
}

void MainWindowTest::viewsScrollOnlyImagesLargerThanThemselves_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("scrolls");
    // The views are 426 by 367 and 432 by 368 pixels after scaling. Each size lies on the same
    // side of them in both directions, so one flag can answer for both scroll bars.
    QTest::newRow("larger than both views") << QSize(1000, 800) << true;
    QTest::newRow("smaller than both views") << QSize(100, 80) << false;
}

void MainWindowTest::viewsScrollOnlyImagesLargerThanThemselves() {
    QFETCH(QSize, size);
    QFETCH(bool, scrolls);
    const Image image = lumivex::testing::randomImage(size.width(), size.height(), 3);
    open(image);
    QApplication::processEvents();

    for (const char* name : {"ScrollBox1", "ScrollBox2"}) {
        auto* view = child<QScrollArea>(name);
        QCOMPARE(view->widget()->size(), size);
        QCOMPARE(view->horizontalScrollBar()->isVisible(), scrolls);
        QCOMPARE(view->verticalScrollBar()->isVisible(), scrolls);
        QVERIFY2(viewShows(view, image), name);
        if (scrolls) {
            // Two different offsets, so that swapping the axes would show as a wrong picture. Both
            // lie within the scroll range of a 1000 by 800 image in these views.
            view->horizontalScrollBar()->setValue(123);
            view->verticalScrollBar()->setValue(77);
            QVERIFY2(viewShows(view, image), name);
        }
    }
}

void MainWindowTest::windowScrollsWhenSmallerThanItsControls() {
    auto* client = child<QScrollArea>("clientScrollArea");
    // Geometries relative to the parent widget, taken before any resizing; the end of the test
    // expects exactly these again, so controls neither move nor stretch with the window.
    const QRect slider = child("TwoValueTrackBar")->geometry();
    const QRect rightView = child("ScrollBox2")->geometry();

    form_->resize(400, 300);
    QTRY_VERIFY(client->horizontalScrollBar()->isVisible());
    QVERIFY(client->verticalScrollBar()->isVisible());
    client->horizontalScrollBar()->setValue(client->horizontalScrollBar()->maximum());
    client->verticalScrollBar()->setValue(client->verticalScrollBar()->maximum());
    // ScrollBox2 reaches furthest to the right, to design column 603 + 540 = 1143, and the slider
    // furthest down, to row 546 + 50 = 596. Scrolled to the end, their edges must meet the
    // viewport's edges: less would cut them off, more would leave blank space after them.
    QCOMPARE(child("ScrollBox2")->mapTo(client->viewport(), QPoint(0, 0)).x() + rightView.width(),
             client->viewport()->width());
    QCOMPARE(
        child("TwoValueTrackBar")->mapTo(client->viewport(), QPoint(0, 0)).y() + slider.height(),
        client->viewport()->height());

    form_->resize(1500, 900);
    QTRY_VERIFY(!client->horizontalScrollBar()->isVisible());
    QVERIFY(!client->verticalScrollBar()->isVisible());
    QCOMPARE(child("TwoValueTrackBar")->geometry(), slider);
    QCOMPARE(child("ScrollBox2")->geometry(), rightView);
}

void MainWindowTest::tabVisitsTheFourControlsInTheirOrder() {
    form_->resize(400, 300);  // the window's own scroll bars show
    const QStringList order{"ScrollBox1", "ScrollBox2", "BitBtn1", "TwoValueTrackBar"};
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        child("ScrollBox1")->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // As many steps as there are controls, which must lead back to the start: five names with
        // the first one twice. A scroll area or scroll bar that took the focus in between would
        // appear in the list.
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            visited << QApplication::focusWidget()->objectName();
        }
        QStringList expected = order;
        if (key == Qt::Key_Backtab) {
            // Backwards the walk also starts at ScrollBox1, so only the rest is reversed:
            // ScrollBox1, TwoValueTrackBar, BitBtn1, ScrollBox2, and then ScrollBox1 again.
            std::reverse(expected.begin() + 1, expected.end());
        }
        expected << "ScrollBox1";
        QCOMPARE(visited, expected);
    }
}

void MainWindowTest::focusedViewShowsAFocusFrameAroundItself_data() {
    QTest::addColumn<QString>("view");
    // The control from which a single Tab reaches the view. For ScrollBox1 it is the last one,
    // since the order wraps around.
    QTest::addColumn<QString>("before");
    QTest::newRow("ScrollBox1") << "ScrollBox1"
                                << "TwoValueTrackBar";
    QTest::newRow("ScrollBox2") << "ScrollBox2"
                                << "ScrollBox1";
}

// Tab into the view draws a frame on every side of it, just outside it; Tab out takes it away.
// The view's own pixels, its border included, stay as they are.
void MainWindowTest::focusedViewShowsAFocusFrameAroundItself() {
    QFETCH(QString, view);
    QFETCH(QString, before);
    const Image image = lumivex::testing::randomImage(700, 600, 9);
    open(image);
    auto* scrollBox = child<QScrollArea>(view.toLatin1().constData());
    QWidget* area = scrollBox->parentWidget();
    const QRect inside = scrollBox->geometry();
    // Four pixels more on each side. The grab is made from the parent, because the frame lies
    // outside the view and a grab of the view itself would not contain it.
    const QRect around = inside.adjusted(-4, -4, 4, 4);
    const auto shownAround = [&] {
        return area->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
    };
    child(before.toLatin1().constData())->setFocus();
    const QImage unfocused = shownAround();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), scrollBox);
    const QImage focused = shownAround();
    int left = 0;
    int right = 0;
    int above = 0;
    int below = 0;
    for (int y = 0; y < around.height(); ++y) {
        for (int x = 0; x < around.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y)) {
                continue;
            }
            const QPoint at = around.topLeft() + QPoint(x, y);
            // A changed pixel within the view's rectangle fails at once. Outside it, each is
            // counted for its side, and one at a corner for two sides.
            QVERIFY2(!inside.contains(at), qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
            left += at.x() < inside.left() ? 1 : 0;
            right += at.x() > inside.right() ? 1 : 0;
            above += at.y() < inside.top() ? 1 : 0;
            below += at.y() > inside.bottom() ? 1 : 0;
        }
    }
    // A side passes when at least as many pixels changed there as the view is long on that side,
    // for instance 367 to the left of ScrollBox1: enough for a line one pixel thick.
    QVERIFY2(left >= inside.height() && right >= inside.height(), "no frame at the sides");
    QVERIFY2(above >= inside.width() && below >= inside.width(), "no frame above and below");
    QVERIFY(viewShows(scrollBox, image));

    QTest::keyClick(scrollBox, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != scrollBox);
    // The focus is now on the next control, not back where it started, so equal pictures show that
    // the frame depends on this view's focus alone.
    QCOMPARE(shownAround(), unfocused);
}

void MainWindowTest::focusedTransferButtonIsPressedByEnterAndSpace_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void MainWindowTest::focusedTransferButtonIsPressedByEnterAndSpace() {
    QFETCH(int, key);
    const Image source = blackAndWhiteImage(20, 10);
    open(source);
    choose(Qt::Key_P, Qt::Key_I);
    // A copy is kept for comparison after the key press. Inverting changes the black and white
    // picture, so the source can equal this copy only if the button really transferred the result.
    const Image inverted = workbench->ResultBitmap;
    child("ScrollBox2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* button = child("BitBtn1");
    QCOMPARE(QApplication::focusWidget(), button);

    QTest::keyClick(button, Qt::Key(key));
    QVERIFY(workbench->SourceBitmap == inverted);
    QVERIFY(shownBy(child("PaintBox1")) == inverted);
    QCOMPARE(QApplication::focusWidget(), button);
}

void MainWindowTest::keysTheControlsLeaveDoNotScrollTheWindow_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("page up") << int(Qt::Key_PageUp);
    QTest::newRow("page down") << int(Qt::Key_PageDown);
}

// The window has no keyboard handling of its own: a key that the focused control does not use
// (the transfer button leaves the page keys) goes nowhere.
void MainWindowTest::keysTheControlsLeaveDoNotScrollTheWindow() {
    QFETCH(int, key);
    auto* client = child<QScrollArea>("clientScrollArea");
    form_->resize(400, 300);
    QTRY_VERIFY(client->verticalScrollBar()->isVisible());
    QWidget* button = child("BitBtn1");
    button->setFocus();
    QScrollBar* bars[] = {client->horizontalScrollBar(), client->verticalScrollBar()};
    for (QScrollBar* bar : bars) {
        // In the middle of the range a scroll in either direction would show; at an end, one of
        // the two page keys could not move the bar anyway.
        bar->setValue(bar->maximum() / 2);
    }
    QTest::keyClick(button, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), button);
    for (QScrollBar* bar : bars) {
        QCOMPARE(bar->value(), bar->maximum() / 2);
    }
}

void MainWindowTest::resizeFitsTheLeftViewToTheSource_data() {
    QTest::addColumn<QString>("closingFlag");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("running") << "" << QSize(120, 90);
    QTest::newRow("closing") << "Y" << QSize(300, 200);
}

void MainWindowTest::resizeFitsTheLeftViewToTheSource() {
    QFETCH(QString, closingFlag);
    QFETCH(QSize, expected);
    open(Image(300, 200));
    // A cancelled Open leaves a picture of another size in SourceBitmap.
    workbench->SourceBitmap = lumivex::testing::randomImage(120, 90, 5);
    // Changing the buffer alone does not touch the paint box; only the resize below makes the form
    // look at the source's size again.
    QCOMPARE(child("PaintBox1")->size(), QSize(300, 200));

    ClosingFlag = closingFlag;
    form_->resize(form_->size() + QSize(10, 10));
    QCOMPARE(child("PaintBox1")->size(), expected);
    QCOMPARE(child("PaintBox2")->size(), QSize(300, 200));
    // In the closing row the box keeps 300 by 200 while the source is 120 by 90, so this also
    // requires silver from column 120 and row 90 on.
    QVERIFY(viewShows(child<QScrollArea>("ScrollBox1"), workbench->SourceBitmap));
}

void MainWindowTest::sliderStepsAndRethresholds_data() {
    QTest::addColumn<int>("key");
    // 1 and -1 click beside the handle, with key 0; 0 means that the key is pressed instead. From
    // the start at 127 an arrow moves by 1, while a page key or a click beside the handle moves by
    // 2, to 129 or 125.
    QTest::addColumn<int>("clickSide");
    QTest::addColumn<int>("expected");
    QTest::newRow("right arrow") << int(Qt::Key_Right) << 0 << 128;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << 0 << 126;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 129;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 125;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 255;
    QTest::newRow("click right of the handle") << 0 << 1 << 129;
    QTest::newRow("click left of the handle") << 0 << -1 << 125;
}

void MainWindowTest::sliderStepsAndRethresholds() {
    QFETCH(int, key);
    QFETCH(int, clickSide);
    QFETCH(int, expected);
    const Image source = grayRamp();
    open(source);
    auto* slider = child<QSlider>("TwoValueTrackBar");
    if (key != 0) {
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key(key));
    } else {
        const QRect handle = handleRect(slider);
        // Halfway between the handle and the slider's end, so the click misses the handle and
        // counts as a page step. With the handle ending at 75 in a slider 135 wide, x is (75 +
        // 135) / 2 = 105.
        const int x = clickSide > 0 ? (handle.right() + slider->width()) / 2 : handle.left() / 2;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, handle.center().y()));
    }

    QCOMPARE(slider->value(), expected);
    auto* label = child<QLabel>("TwoValueLabel");
    QCOMPARE(label->text(), QString::number(expected));
    // The label must be fitted again to each new text: "0" after Home needs less room than "127".
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(workbench->ResultBitmap == lumivex::apply(Command::Threshold, source, expected));
    QVERIFY(shownBy(child("PaintBox2")) == workbench->ResultBitmap);
}

void MainWindowTest::draggingTheSliderThresholdsTheSourceAtEveryStep() {
    const Image source = grayRamp();
    open(source);
    auto* slider = child<QSlider>("TwoValueTrackBar");
    auto* label = child<QLabel>("TwoValueLabel");
    struct Step {
        int position;
        QString label;
        bool thresholdsTheSource;
    };
    std::vector<Step> steps;
    // Qt calls slots in the order of their connection, so this one runs after any the form
    // connected to the signal when it was built, and sees the label and result they leave. It
    // refers to local variables of this test, so the slider must not change after the test
    // returns; cleanup then destroys it together with the connection.
    connect(slider, &QSlider::valueChanged, this, [&](int position) {
        steps.push_back(
            {position, label->text(),
             workbench->ResultBitmap == lumivex::apply(Command::Threshold, source, position)});
    });

    const QPoint grip = handleRect(slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    // Moves one pixel at a time. The slider is 135 pixels wide for 256 values, so a pixel stands
    // for nearly two values and most moves change the value; the limit of 20 steps leaves room for
    // moves that do not.
    for (int dx = 1; dx <= 40; ++dx) {
        QTest::mouseMove(slider, grip + QPoint(dx, 0));
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip + QPoint(40, 0));

    QVERIFY2(steps.size() >= 20, "the threshold follows the drag, not only its end");
    int previous = 127;
    for (const Step& step : steps) {
        // Strictly greater, because valueChanged comes only with a new value and the drag goes
        // only to the right. The first step must therefore already lie above 127.
        QVERIFY(step.position > previous);
        QCOMPARE(step.label, QString::number(step.position));
        QVERIFY(step.thresholdsTheSource);
        previous = step.position;
    }
}

// The Help menu holds the About box alone: opening and closing it changes nothing.
void MainWindowTest::helpChangesNoImage() {
    const Image source = blackAndWhiteImage(20, 10);
    open(source);
    QTest::keyClick(form_.get(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(QApplication::activePopupWidget()->actions().size(), qsizetype(1));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    // Escape closes the menu without choosing its item, so no dialog may be open. The result is
    // compared with the source because open leaves the two equal.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(workbench->SourceBitmap == source);
    QVERIFY(workbench->ResultBitmap == source);
    QVERIFY(form_->isVisible());
}

void MainWindowTest::exitClosesTheWindowAndDestructionFreesTheBuffers() {
    choose(Qt::Key_F, Qt::Key_X);
    QVERIFY(!form_->isVisible());
    // Closing only hides the window: the buffers and the flag stay as they were until the form
    // object itself is destroyed.
    QVERIFY(workbench != nullptr);
    QVERIFY(ClosingFlag.isEmpty());
    form_.reset();
    QVERIFY(workbench == nullptr);
    QCOMPARE(ClosingFlag, QString("Y"));
}

// Supplies main with a QApplication and runs the slots. The generated moc file is included at the
// end because the Q_OBJECT class is defined in this source file and must be complete before the
// generated code.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
