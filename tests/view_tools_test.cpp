/*
 * Drives the main form as a user would, by menu actions, keys, mouse and wheel, and checks its
 * zoomed views, pixel inspector and histogram window. init gives each test a new form and cleanup
 * destroys it, while pictures pass through the global workbench, which open() fills before it has
 * the form take them up. Expected pixels are computed here, one at a time, by zoomedPixel, and
 * compared with grabs of the widgets by showsZoomed; lumivex::apply supplies expected command
 * results. Waits and processEvents stand between an action and a check that depends on window
 * events.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "app/VistrelMainUnit.h"
#include "core/command.h"
#include "core/gray_histogram.h"
#include "gui/histogram_plot.h"
#include "gui/histogram_window.h"
#include "gui/pixel_inspector.h"
#include "gui/zoom.h"
#include "tests/test_images.h"
#include "tests/widget_pixels.h"
#include "tests/window_child.h"

using lumivex::Command;
using lumivex::Image;
using lumivex::workbench;
using lumivex::testing::pixelAt;
using lumivex::testing::Rgb;
using lumivex::testing::setPixel;
using lumivex::testing::shownBy;

namespace {

// What a surface at 2^level shows at (x, y) of itself, worked out pixel by pixel.
Rgb zoomedPixel(const Image& image, int level, int x, int y) {
    // The point must lie inside the zoomed picture: for a reduction, one beyond it would gather no
    // pixels and divide by zero below.
    if (level >= 0) {
        const int cell = 1 << level;
        const Rgb pixel = pixelAt(image, x / cell, y / cell);
        // From this level on, the first row and column of each cell are a grid line in contrast to
        // the pixel: level 200 is light and gives 100, level 50 gives 25 + 128 = 153.
        if (level >= lumivex::kGridZoomLevel && (x % cell == 0 || y % cell == 0)) {
            const bool light = pixel.red + pixel.green + pixel.blue >= 3 * 128;
            const auto grid = [light](int c) { return light ? c / 2 : c / 2 + 128; };
            return {grid(pixel.red), grid(pixel.green), grid(pixel.blue)};
        }
        return pixel;
    }
    const int block = 1 << -level;
    int sums[3] = {};
    int count = 0;
    // A block cut by the right or bottom edge averages just the pixels it has: in a picture 37
    // pixels wide at 2^-2, column 9 takes only u = 36.
    for (int v = y * block; v < std::min((y + 1) * block, image.height()); ++v) {
        for (int u = x * block; u < std::min((x + 1) * block, image.width()); ++u) {
            const Rgb pixel = pixelAt(image, u, v);
            sums[0] += pixel.red;
            sums[1] += pixel.green;
            sums[2] += pixel.blue;
            ++count;
        }
    }
    const auto mean = [count](int sum) { return (sum + count / 2) / count; };
    return {mean(sums[0]), mean(sums[1]), mean(sums[2])};
}

// A grab of a surface, or of a view's visible area scrolled to `origin`: the zoomed picture,
// and the view's silver beyond it.
bool showsZoomed(const Image& shown, QPoint origin, const Image& image, int level) {
    const QSize zoomed = lumivex::zoomedSize({image.width(), image.height()}, level);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            const bool inside = at.x() < zoomed.width() && at.y() < zoomed.height();
            const Rgb expected =
                inside ? zoomedPixel(image, level, at.x(), at.y()) : Rgb{192, 192, 192};
            if (pixelAt(shown, x, y) != expected) {
                qWarning("differs at %d,%d", at.x(), at.y());
                return false;
            }
        }
    }
    return true;
}

QPoint scrollOf(const QScrollArea* area) {
    return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

// A scroll bar clamps the value to its range, so tests that need the exact offset read it back
// with scrollOf.
void scrollTo(QScrollArea* area, QPoint to) {
    area->horizontalScrollBar()->setValue(to.x());
    area->verticalScrollBar()->setValue(to.y());
}

}  // namespace

class ViewToolsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoomedSizesAndFit_data();
    void zoomedSizesAndFit();
    void reductionKeepsThinLines();
    void zoomedViewsPaintTheScaledPicture_data();
    void zoomedViewsPaintTheScaledPicture();
    void viewsScrollTogetherOnlyWhenZoomed();
    void controlWheelZoomsAboutThePixelUnderTheCursor();
    void commandsTransferAndOpenKeepTheFactor();
    void neighbourhoodTextAtCornersAndEdges();
    void inspectorFollowsTheMouseUntilAClickPinsIt();
    void histogramCountsAndFollowsTheBuffers();
    void markerAndSliderMoveTogether();
    void otsuSetsTheSliderOrSaysWhyNot();
    void toolWindowsCloseWithEscapeAndComeBackInPlace();
    void toolWindowsStayOnTheScreenWhenTheyGrow();

  private:
    template <typename T = QWidget>
    T* child(const char* name) const {
        return lumivex::testing::childOf<T>(*form_, name);
    }

    // Puts the picture in place without the Open command and its dialog. It leaves out that
    // command's paint steps, so a test whose histogram window is already showing calls
    // PaintPrimitive itself, and PaintResult where the result counts.
    void open(const Image& image) {
        workbench->SourceBitmap = image;
        form_->InitialImages();
        QApplication::processEvents();
    }

    void trigger(const char* action) { child<QAction>(action)->trigger(); }

    // Zooms from 1 to 2^level by the menu.
    void zoomTo(int level) {
        // The steps are relative and each doubles or halves, so the level is right only when the
        // form stands at 1 beforehand.
        for (int step = 0; step < std::abs(level); ++step) {
            trigger(level > 0 ? "ZoomIn" : "ZoomOut");
        }
        QApplication::processEvents();
    }

    // Found by type among the form's children, shown or not; the form owns it, so the pointer dies
    // with form_.
    lumivex::PixelInspector* inspector() const {
        return form_->findChild<lumivex::PixelInspector*>();
    }
    lumivex::HistogramWindow* histogram() const {
        return form_->findChild<lumivex::HistogramWindow*>();
    }

    std::unique_ptr<TVistrelForm> form_;
};

// The tests close and destroy windows; without this the application would be told to quit when the
// last one goes.
void ViewToolsTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
}

void ViewToolsTest::init() {
    ClosingFlag.clear();
    form_ = std::make_unique<TVistrelForm>();
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// Destroyed here, not by the assignment in init, which would build the next form while the old one
// still lived.
void ViewToolsTest::cleanup() {
    form_.reset();
}

void ViewToolsTest::zoomedSizesAndFit_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("level");
    QTest::addColumn<QSize>("zoomed");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("fit");
    // The view is the left one's visible area at 96 pixels per inch, 424 x 365.
    const QSize view(424, 365);
    // At 64x it would still fit, at 192 x 128, so this row shows the upper limit of the fit.
    QTest::newRow("tiny, to 32x") << QSize(3, 2) << 5 << QSize(96, 64) << view << 5;
    QTest::newRow("one pixel too wide for 2x")
        << QSize(213, 100) << 1 << QSize(426, 200) << view << 0;
    QTest::newRow("exactly 2x") << QSize(212, 182) << 1 << QSize(424, 364) << view << 1;
    // 500 is wider than the view's 424, yet the fit stays at -4: the lower limit.
    QTest::newRow("photo at 1/16") << QSize(8000, 6000) << -4 << QSize(500, 375) << view << -4;
    // Partial blocks round up: 8001 / 16 is 500.06 and gives 501, 5841 / 16 is 365.06 and gives
    // 366.
    QTest::newRow("partial blocks") << QSize(8001, 5841) << -4 << QSize(501, 366) << view << -4;
    QTest::newRow("12 megapixels") << QSize(4000, 3000) << -3 << QSize(500, 375) << view << -4;
    QTest::newRow("tall") << QSize(100, 3000) << -3 << QSize(13, 375) << view << -4;
    QTest::newRow("fits at 1/8") << QSize(3392, 2920) << -3 << QSize(424, 365) << view << -3;
    QTest::newRow("empty") << QSize(0, 0) << 2 << QSize(0, 0) << view << 0;
}

void ViewToolsTest::zoomedSizesAndFit() {
    QFETCH(QSize, picture);
    QFETCH(int, level);
    QFETCH(QSize, zoomed);
    QFETCH(QSize, view);
    QFETCH(int, fit);
    QCOMPARE(lumivex::zoomedSize(picture, level), zoomed);
    QCOMPARE(lumivex::fitZoomLevel(picture, view), fit);

    if (!picture.isEmpty() && picture.width() * picture.height() <= 4000 * 3000) {
        open(Image(picture.width(), picture.height()));
        trigger("FitToWindow");
        const QSize fitted = lumivex::zoomedSize(picture, fit);
        QCOMPARE(child("PaintBox1")->size(), fitted);
        QCOMPARE(child("PaintBox2")->size(), fitted);
        // maximumViewportSize leaves scroll bars out, so it ties the 424 x 365 of the rows to the
        // real form even when bars are showing.
        QCOMPARE(child<QScrollArea>("ScrollBox1")->maximumViewportSize(), view);
    }
}

void ViewToolsTest::reductionKeepsThinLines() {
    Image image(64, 64);
    for (int i = 0; i < 64; ++i) {
        // Column 37 lies in block 2 of sixteen, row 5 in block 0. Where they cross, blue wins,
        // since (37, 5) is set black at i = 5 and blue at i = 37.
        setPixel(image, 37, i, {0, 0, 0});
        setPixel(image, i, 5, {0, 0, 255});
    }
    const Image reduced = lumivex::reducedImage(image, -4);
    QCOMPARE(reduced.width(), 4);
    // One black column of sixteen: 255 · 15/16 rounded.
    QCOMPARE(pixelAt(reduced, 2, 3), (Rgb{239, 239, 239}));
    QCOMPARE(pixelAt(reduced, 0, 0), (Rgb{239, 239, 255}));
    // Both lines cross this block: 31 of 256 pixels lack red, 255 * 225 / 256 = 224.1, but only
    // the 15 black ones lack blue, 255 * 241 / 256 = 240.1.
    QCOMPARE(pixelAt(reduced, 2, 0), (Rgb{224, 224, 240}));
}

void ViewToolsTest::zoomedViewsPaintTheScaledPicture_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("scroll");
    for (int level : {-4, -2, -1, 1, 3, 5}) {
        // 37 x 29 leaves partial blocks when reduced; at 1/16 the last column averages 5 pixels
        // across.
        QTest::addRow("2^%d whole", level) << level << QSize(37, 29) << QPoint(0, 0);
    }
    // Pictures a good deal larger than the view at their factor.
    QTest::newRow("2^-1 scrolled") << -1 << QSize(2000, 1500) << QPoint(123, 77);
    // At 1/2 this size would be only 462 pixels wide, too little to scroll by 123 in a view of
    // 424, hence the larger picture above.
    for (int level : {1, 3, 5}) {
        QTest::addRow("2^%d scrolled", level) << level << QSize(923, 701) << QPoint(123, 77);
    }
}

void ViewToolsTest::zoomedViewsPaintTheScaledPicture() {
    QFETCH(int, level);
    QFETCH(QSize, size);
    QFETCH(QPoint, scroll);
    const Image image = lumivex::testing::randomImage(size.width(), size.height(), 5, 3);
    open(image);
    zoomTo(level);
    trigger("Gray1");
    const Image gray = lumivex::apply(Command::Gray, image);
    QApplication::processEvents();

    QCOMPARE(child("PaintBox1")->size(), lumivex::zoomedSize(size, level));
    QCOMPARE(child("PaintBox2")->size(), lumivex::zoomedSize(size, level));
    auto* right = child<QScrollArea>("ScrollBox2");
    scrollTo(right, scroll);
    QApplication::processEvents();
    // Makes sure the scroll bars did not clamp the offset. Only the right view was scrolled; the
    // left one is expected at the same place below.
    QCOMPARE(scrollOf(right), scroll);
    QVERIFY(showsZoomed(shownBy(right->viewport()), scroll, gray, level));
    QVERIFY(
        showsZoomed(shownBy(child<QScrollArea>("ScrollBox1")->viewport()), scroll, image, level));
}

void ViewToolsTest::viewsScrollTogetherOnlyWhenZoomed() {
    open(lumivex::testing::randomImage(900, 700, 9));
    auto* left = child<QScrollArea>("ScrollBox1");
    auto* right = child<QScrollArea>("ScrollBox2");
    scrollTo(left, {100, 50});
    QCOMPARE(scrollOf(right), QPoint(0, 0));

    zoomTo(1);
    QCOMPARE(scrollOf(right), scrollOf(left));
    scrollTo(right, {333, 222});
    QCOMPARE(scrollOf(left), QPoint(333, 222));
    QTest::keyClick(left, Qt::Key_Right);
    QVERIFY(scrollOf(left).x() > 333);
    QCOMPARE(scrollOf(right), scrollOf(left));

    trigger("ActualSize");
    QCOMPARE(child("PaintBox1")->size(), QSize(900, 700));
    // Read rather than assumed: the test says nothing of where ActualSize leaves the views, only
    // that they part again.
    const QPoint kept = scrollOf(right);
    scrollTo(left, {10, 20});
    QCOMPARE(scrollOf(right), kept);
    scrollTo(right, {30, 40});
    QCOMPARE(scrollOf(left), QPoint(10, 20));
}

void ViewToolsTest::controlWheelZoomsAboutThePixelUnderTheCursor() {
    open(lumivex::testing::randomImage(900, 700, 4));
    auto* right = child<QScrollArea>("ScrollBox2");
    scrollTo(right, {200, 100});
    const QPoint cursor(150, 120);
    // A wheel notch is 120 units of angle. The event goes straight to the viewport, so the real
    // cursor plays no part.
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(cursor), QPointF(right->viewport()->mapToGlobal(cursor)),
                          QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(right->viewport(), &event);
    };
    wheel(2, Qt::ControlModifier);
    QCOMPARE(child("PaintBox2")->size(), QSize(3600, 2800));
    // Image pixel (350, 220) stood under the cursor and stands there at 4x.
    QCOMPARE(scrollOf(right) + cursor, QPoint(350 * 4, 220 * 4));
    QCOMPARE(scrollOf(child<QScrollArea>("ScrollBox1")), scrollOf(right));

    // Three notches down from 4x pass 2x and 1x and end at 1/2.
    wheel(-3, Qt::ControlModifier);
    QCOMPARE(child("PaintBox2")->size(), QSize(450, 350));
    wheel(-1, Qt::NoModifier);
    QCOMPARE(child("PaintBox2")->size(), QSize(450, 350));
}

void ViewToolsTest::commandsTransferAndOpenKeepTheFactor() {
    const Image image = lumivex::testing::randomImage(300, 200, 8);
    open(image);
    zoomTo(2);
    auto* slider = child<QSlider>("TwoValueTrackBar");
    slider->setValue(90);
    QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
    // Brings the opened picture back as the source after the transfer, so Sobel below is expected
    // to work on `image` itself.
    trigger("LoadPrimitiveImage");
    trigger("Sobel");
    QCOMPARE(child("PaintBox1")->size(), QSize(1200, 800));
    QCOMPARE(child("PaintBox2")->size(), QSize(1200, 800));
    QVERIFY(
        showsZoomed(shownBy(child("PaintBox2")), {0, 0}, lumivex::apply(Command::Sobel, image), 2));

    auto* left = child<QScrollArea>("ScrollBox1");
    // Within the range at 1200 x 800; the next picture is 200 x 160 at 4x, fits the view and
    // leaves nothing to scroll.
    scrollTo(left, {500, 300});
    open(lumivex::testing::randomImage(50, 40, 2));
    // As Open does it, before the dialog shows.
    scrollTo(left, {0, 0});
    QCOMPARE(child("PaintBox1")->size(), QSize(200, 160));
    QCOMPARE(scrollOf(child<QScrollArea>("ScrollBox2")), QPoint(0, 0));
}

void ViewToolsTest::neighbourhoodTextAtCornersAndEdges() {
    // Source and result differ in size so that a position can lie in one and outside the other;
    // pixels not set stay white.
    Image source(3, 2);
    setPixel(source, 0, 0, {1, 2, 3});
    setPixel(source, 1, 0, {7, 7, 7});
    setPixel(source, 2, 1, {0, 0, 0});
    const Image result = lumivex::testing::uniformImage(2, 2, {9, 8, 7});
    // Each text is a header, the source block, an empty line and the result block, with tabs
    // between cells. Cells outside a picture are blank: (2, 1) is outside the 2 x 2 result, whose
    // block still shows the neighbours at x = 1. With the centre at x = -5 every cell is blank.
    const struct {
        QPoint centre;
        int n;
        QString text;
    } cases[] = {
        {{0, 0},
         3,
         "x=0 y=0 n=3\n"
         "\t\t\n"
         "\t1,2,3\t7,7,7\n"
         "\t255,255,255\t255,255,255\n"
         "\n"
         "\t\t\n"
         "\t9,8,7\t9,8,7\n"
         "\t9,8,7\t9,8,7\n"},
        {{2, 1},
         3,
         "x=2 y=1 n=3\n"
         "7,7,7\t255,255,255\t\n"
         "255,255,255\t0,0,0\t\n"
         "\t\t\n"
         "\n"
         "9,8,7\t\t\n"
         "9,8,7\t\t\n"
         "\t\t\n"},
        {{-5, 0}, 3, "x=-5 y=0 n=3\n\t\t\n\t\t\n\t\t\n\n\t\t\n\t\t\n\t\t\n"},
    };
    for (const auto& c : cases) {
        QCOMPARE(lumivex::neighbourhoodText(source, result, c.centre, c.n), c.text);
    }
    // With `true`, three equal channels shrink to one number and unequal ones stay a triple;
    // outside the picture the text is empty.
    QCOMPARE(lumivex::pixelCellText(source, {1, 0}, true), QString("7"));
    QCOMPARE(lumivex::pixelCellText(source, {0, 0}, true), QString("1,2,3"));
    QCOMPARE(lumivex::pixelCellText(source, {3, 0}, true), QString());
}

void ViewToolsTest::inspectorFollowsTheMouseUntilAClickPinsIt() {
    const Image image = lumivex::testing::randomImage(40, 30, 6);
    open(image);
    zoomTo(2);
    QTest::keyClick(form_.get(), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
    lumivex::PixelInspector* tool = inspector();
    QTRY_VERIFY(tool->isVisible());
    QCOMPARE(tool->windowTitle(), QString("像素查看器"));
    // size() of the inspector is the side of its neighbourhood, not the widget's size.
    QCOMPARE(tool->size(), 5);
    QVERIFY(!tool->isModal());

    QWidget* surface = child("PaintBox2");
    // At 4x, surface point (42, 31) lies in pixel (42 / 4, 31 / 4) = (10, 7).
    QTest::mouseMove(surface, {4 * 10 + 2, 4 * 7 + 3});
    QTRY_COMPARE(tool->position(), QPoint(10, 7));
    // (157, 117) is in the last pixel of the 40 x 30 picture, so the arrow steps further on meet
    // its edge.
    QTest::mouseClick(surface, Qt::LeftButton, {}, {4 * 39 + 1, 4 * 29 + 1});
    QCOMPARE(tool->position(), QPoint(39, 29));
    QVERIFY(tool->pinned());
    QTest::mouseMove(surface, {4, 4});
    QCOMPARE(tool->position(), QPoint(39, 29));

    // The arrows in a view and in the inspector move the pinned position, inside the picture.
    QTest::keyClick(child("ScrollBox2"), Qt::Key_Left);
    QTest::keyClick(child("ScrollBox2"), Qt::Key_Down);
    QCOMPARE(tool->position(), QPoint(38, 29));
    QWidget* grid = tool->findChild<QWidget*>("InspectorGrid");
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(tool->position(), QPoint(38, 28));

    auto* sizes = tool->findChild<QComboBox*>("NeighbourhoodSize");
    sizes->setCurrentIndex(sizes->findData(3));
    QTest::mouseClick(tool->findChild<QPushButton*>("CopyNeighbourhood"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(),
             lumivex::neighbourhoodText(image, image, {38, 28}, 3));
    QVERIFY(QApplication::clipboard()->text().startsWith("x=38 y=28 n=3\n"));

    // Unpinned by its check box, it follows the mouse again.
    tool->findChild<QCheckBox*>("PinPosition")->setChecked(false);
    QTest::mouseMove(surface, {9, 9});
    QCOMPARE(tool->position(), QPoint(2, 2));
}

void ViewToolsTest::histogramCountsAndFollowsTheBuffers() {
    Image image(4, 2);
    setPixel(image, 0, 0, {0, 0, 0});
    setPixel(image, 1, 0, {10, 10, 10});
    setPixel(image, 2, 0, {20, 20, 20});
    setPixel(image, 3, 0, {30, 30, 30});
    open(image);
    trigger("Histogram");
    lumivex::HistogramWindow* tool = histogram();
    QTRY_VERIFY(tool->isVisible());
    QCOMPARE(tool->windowTitle(), QString("直方图"));
    QCOMPARE(tool->histogram(0)[255], 4u);
    QCOMPARE(tool->histogram(0)[20], 1u);
    // The sum is 0 + 10 + 20 + 30 + 4 * 255 = 1080, and 1080 / 8 = 135. The mean square is 261500
    // / 8 = 32687.5; less 135 * 135 = 18225 it leaves 14462.5, whose root is 120.26.
    QCOMPARE(tool->findChild<QLabel*>("SourceHistogramStatistics")->text(),
             QString("像素数 8    最小值 0    最大值 255    平均值 135.00    标准差 120.26"));

    trigger("InvertImage");
    QCOMPARE(tool->histogram(1), lumivex::grayHistogram(lumivex::apply(Command::Invert, image)));
    QCOMPARE(tool->histogram(0), lumivex::grayHistogram(image));
    // The transfer makes the inverted result the source, so the four white pixels now count at 0.
    QTest::mouseClick(child("BitBtn1"), Qt::LeftButton);
    QCOMPARE(tool->histogram(0)[0], 4u);
    child<QSlider>("TwoValueTrackBar")->setValue(20);
    QCOMPARE(tool->histogram(1), lumivex::grayHistogram(workbench->ResultBitmap));
    trigger("LoadPrimitiveImage");
    QCOMPARE(tool->histogram(0)[255], 4u);
    open(lumivex::testing::uniformImage(3, 3, {50, 50, 50}));
    // The Open command's paint steps are what tell the window.
    form_->PaintPrimitive();
    form_->PaintResult();
    QCOMPARE(tool->histogram(0)[50], 9u);
    QCOMPARE(tool->histogram(1)[50], 9u);
}

void ViewToolsTest::markerAndSliderMoveTogether() {
    const Image image = lumivex::testing::randomImage(60, 40, 12);
    open(image);
    trigger("Histogram");
    auto* plot = histogram()->findChild<lumivex::HistogramPlot*>("SourceHistogram");
    QTRY_VERIFY(plot->isVisible());
    auto* slider = child<QSlider>("TwoValueTrackBar");
    QCOMPARE(plot->marker(), 127);
    slider->setValue(40);
    QCOMPARE(plot->marker(), 40);

    // The left edge of level 200 in the plot. The drag below by 20 pixels changes the level by 10,
    // so two pixels make a level and x200 + 1 is still 200.
    const int x200 = lumivex::HistogramPlot::kMargin + 200 * lumivex::HistogramPlot::kLevelWidth;
    QTest::mouseClick(plot, Qt::LeftButton, {}, {x200 + 1, 50});
    QCOMPARE(slider->value(), 200);
    QCOMPARE(plot->marker(), 200);
    QCOMPARE(child<QLabel>("TwoValueLabel")->text(), QString("200"));
    QVERIFY(workbench->ResultBitmap == lumivex::apply(Command::Threshold, image, 200));

    QTest::mousePress(plot, Qt::LeftButton, {}, {x200, 50});
    // A drag is told by the left button in the event's held buttons; the button that changed is
    // none, as for all moves.
    QMouseEvent drag(QEvent::MouseMove, QPointF(x200 - 20, 50),
                     plot->mapToGlobal(QPointF(x200 - 20, 50)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &drag);
    QCOMPARE(slider->value(), 190);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, {x200 - 20, 50});
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_Right);
    QCOMPARE(slider->value(), 191);
    QTest::keyClick(plot, Qt::Key_Home);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(plot->marker(), 0);
    QVERIFY(workbench->ResultBitmap == lumivex::apply(Command::Threshold, image, 0));
}

void ViewToolsTest::otsuSetsTheSliderOrSaysWhyNot() {
    Image image(10, 1);
    for (int x = 0; x < 10; ++x) {
        // Any threshold from 30 to 219 splits the six dark pixels from the four light ones equally
        // well; the lowest, 30, is expected.
        const int level = x < 6 ? 30 : 220;
        setPixel(image, x, 0, {level, level, level});
    }
    open(image);
    trigger("Histogram");
    lumivex::HistogramWindow* tool = histogram();
    QTRY_VERIFY(tool->isVisible());
    auto* slider = child<QSlider>("TwoValueTrackBar");
    auto* otsu = tool->findChild<QPushButton*>("AutoThreshold");
    QTest::mouseClick(otsu, Qt::LeftButton);
    QCOMPARE(slider->value(), 30);
    QVERIFY(workbench->ResultBitmap == lumivex::apply(Command::Threshold, image, 30));

    // One level cannot be split in two: the slider must stay and the message name the level.
    open(lumivex::testing::uniformImage(5, 5, {80, 80, 80}));
    form_->PaintPrimitive();
    slider->setValue(99);
    // By the keyboard: the focus on the button, and Space.
    otsu->setFocus();
    QTest::keyClick(otsu, Qt::Key_Space);
    QCOMPARE(slider->value(), 99);
    const QString message = tool->findChild<QLabel*>("ThresholdMessage")->text();
    QVERIFY2(message.contains("80"), qPrintable(message));
}

void ViewToolsTest::toolWindowsCloseWithEscapeAndComeBackInPlace() {
    // Held as QWidget, so that size() below is the window's size for the inspector too.
    const std::pair<const char*, QWidget*> tools[] = {{"PixelViewer", inspector()},
                                                      {"Histogram", histogram()}};
    for (const auto& [action, tool] : tools) {
        trigger(action);
        QTRY_VERIFY(tool->isVisible());
        tool->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tool));
        // Away from where it first appeared, so that reopening at a default place would fail.
        const QPoint place = tool->pos() + QPoint(30, 20);
        const QSize size = tool->size();
        tool->move(place);
        QTest::keyClick(tool, Qt::Key_Escape);
        QVERIFY(!tool->isVisible());
        QVERIFY(form_->isVisible());
        trigger(action);
        QTRY_VERIFY(tool->isVisible());
        QCOMPARE(tool->pos(), place);
        QCOMPARE(tool->size(), size);
        tool->close();
    }
}

void ViewToolsTest::toolWindowsStayOnTheScreenWhenTheyGrow() {
    open(lumivex::testing::randomImage(40, 30, 6));
    const QRect available = form_->screen()->availableGeometry();
    // Wholly inside the screen, or, where it is wider or taller, at its left or top edge.
    const auto onScreen = [&available](const QWidget* tool) {
        const QRect frame = tool->frameGeometry();
        return frame.left() >= available.left() && frame.top() >= available.top() &&
               (frame.right() <= available.right() || frame.left() == available.left()) &&
               (frame.bottom() <= available.bottom() || frame.top() == available.top());
    };
    trigger("Histogram");
    QTRY_VERIFY(histogram()->isVisible());
    QVERIFY(onScreen(histogram()));

    lumivex::PixelInspector* tool = inspector();
    auto* sizes = tool->findChild<QComboBox*>("NeighbourhoodSize");
    // The window takes its new size from its layout, which waits for the events to be handled.
    const auto choose = [tool, sizes](int n) {
        sizes->setCurrentIndex(sizes->findData(n));
        // Delivers the tool's pending layout request at once, so its new size holds when choose
        // returns.
        QCoreApplication::sendPostedEvents(tool, QEvent::LayoutRequest);
    };
    trigger("PixelViewer");
    QTRY_VERIFY(tool->isVisible());
    // Near the middle of the 40 x 30 picture, so that a 7 x 7 neighbourhood still lies wholly
    // inside.
    tool->pin({20, 15});
    for (const int n : {5, 7, 3}) {
        choose(n);
        QVERIFY2(onScreen(tool), qPrintable(QString("at %1 x %1").arg(n)));
    }

    // Put in the lower right corner by the user, it moves only as far as it grows, and
    // shrinking moves it not at all.
    const QSize small = tool->frameGeometry().size();
    // QRect::right() is the last pixel inside, left + width - 1, hence the + 1: on a screen ending
    // at 1919, a frame 300 wide starts at 1620.
    const QPoint corner(available.right() + 1 - small.width(),
                        available.bottom() + 1 - small.height());
    tool->move(corner);
    QTRY_COMPARE(tool->pos(), corner);
    choose(7);
    QVERIFY(onScreen(tool));
    // It grew past the bottom and was moved up just until its edge met the screen's.
    QCOMPARE(tool->frameGeometry().bottom(), available.bottom());
    const QPoint grown = tool->pos();
    choose(3);
    QCOMPARE(tool->frameGeometry().size(), small);
    QCOMPARE(tool->pos(), grown);
}

QTEST_MAIN(ViewToolsTest)
#include "view_tools_test.moc"
