/*
 * Plants picture files in a fresh folder, starts the program there, selects a file in its list and
 * checks what the load leaves behind: source picture, preview size and place, size caption,
 * message boxes and cursor. Two tests skip the window and call the fit and scaling functions
 * directly. Files go into the folder before start(), which opens the session on it. pick() then
 * triggers the load, while the modal driver, created ahead of the session, records the boxes that
 * appear and answers for the user.
 */
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "codec/picture.h"
#include "select/ImageFileSelect.h"
#include "select/file_list_box.h"
#include "select/picture_box.h"
#include "select/preview_fit.h"
#include "select/preview_scaling.h"
#include "tests/select_modal_driver.h"
#include "tests/select_picture_folder.h"
#include "tests/select_session.h"
#include "tests/test_images.h"
#include "tests/widget_pixels.h"

using lumivex::Image;
using lumivex::PictureBox;
using lumivex::workbench;
using lumivex::testing::ModalDriver;
using lumivex::testing::PictureFolder;
using lumivex::testing::Rgb;
using lumivex::testing::Session;
using lumivex::testing::shownBy;

// Lets a QVariant hold an Image, which the Image columns of the scaling test need.
Q_DECLARE_METATYPE(lumivex::Image)

namespace {

// What SourceBitmap holds after a failed load: the previous picture, nothing, or a wholly white
// picture of the size the header gave. Test tables carry it as an int, so the enum needs no
// metatype of its own.
enum class Source { Unchanged, Empty, White };

// The bytes the program's writers give for `image`, to plant under another name.
QByteArray encoded(const Image& image, const char* extension) {
    const PictureFolder scratch;
    const QString name = QStringLiteral("picture.") + QLatin1String(extension);
    if (QLatin1String(extension) == QLatin1String("bmp")) {
        scratch.bmp(name, image);
    } else {
        scratch.jpeg(name, image);
    }
    return scratch.read(name);
}

// A JPEG whose header reads but whose scan needs the quantisation table taken out of it.
QByteArray jpegWithoutQuantisationTable(const Image& image) {
    // Offset 2 skips the two-byte start marker. Each segment is then FF, a marker byte and a
    // big-endian length that counts its own two bytes but not the marker, hence the step of 2 +
    // length. Length bytes 00 43 mean 67, so 69 bytes go. Stopping while at + 4 < size keeps the
    // reads up to at + 3 inside the data.
    QByteArray bytes = encoded(image, "jpg");
    for (qsizetype at = 2; at + 4 < bytes.size();) {
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
        const qsizetype length = byte(at + 2) << 8 | byte(at + 3);
        // DB marks a quantisation table segment. The first one found is cut out whole, so the
        // segments around it still join up and the header stays readable.
        if (byte(at + 1) == 0xDB) {
            bytes.remove(at, 2 + length);
            break;
        }
        at += 2 + length;
    }
    return bytes;
}

// A BMP whose header claims width x height pixels.
QByteArray bmpClaiming(int width, int height) {
    QByteArray bytes = encoded(Image(1, 1), "bmp");
    const qint32 sides[2] = {width, height};
    // Width and height are adjacent 32-bit fields at offset 18, after the 14-byte file header and
    // the 4-byte size of the info header. The pixel data remains that of a 1 x 1 picture.
    std::memcpy(bytes.data() + 18, sides, sizeof sides);
    return bytes;
}

}  // namespace

class SelectPreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewFitsTheBoxAndIsCentred_data();
    void previewFitsTheBoxAndIsCentred();
    void fitCutsTheQuotientForEverySideBelowTwoToTheSeventeen();
    void previewShowsThePictureScaledDown();
    void scaleDownAveragesTheBlockEachPixelCovers_data();
    void scaleDownAveragesTheBlockEachPixelCovers();

    void failureLeavesItsState_data();
    void failureLeavesItsState();
    void readOnlyFileIsWarnedAboutThenLoaded();

  private:
    void start() {
        // Assigning the new session directly would build it while the old one lives; the old
        // destructor would then clear the global form pointers and restore the working directory
        // under the new session.
        session_.reset();  // one main window at a time: its destruction frees the buffers
        session_ = std::make_unique<Session>(folder_->path());
        session_->showMain();
    }
    PictureBox* preview() const { return session_->control<PictureBox>("Image1"); }
    QString sizeText() const { return session_->control<QLabel>("ImageSizeLabel")->text(); }

    // Selects `name` in the file list as the user does.
    void pick(const QString& name) {
        const QList<QListWidgetItem*> found = session_->files().findItems(name, Qt::MatchExactly);
        // A failed check returns from this helper only, so the calling test goes on to its own
        // checks.
        QVERIFY2(found.size() == 1, qPrintable(name));
        session_->files().setCurrentItem(found.first());
    }

    // Declared so that implicit destruction, which runs in reverse, follows the same order as
    // cleanup(): session, driver, folder.
    std::unique_ptr<PictureFolder> folder_;
    std::unique_ptr<ModalDriver> driver_;
    std::unique_ptr<Session> session_;
};

void SelectPreviewTest::initTestCase() {
    // Sessions open and close main windows many times in one process, so the last window closing
    // must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Runs before each data row too, so the box count starts at zero and no file of an earlier row is
// listed.
void SelectPreviewTest::init() {
    folder_ = std::make_unique<PictureFolder>();
    driver_ = std::make_unique<ModalDriver>();
}

void SelectPreviewTest::cleanup() {
    // The verdict is read while the driver exists but checked last, because a failing QVERIFY2
    // returns at once and would skip the teardown. The session goes first: it leaves the folder as
    // working directory before the folder is deleted.
    const bool gaveUp = driver_->gaveUp();
    session_.reset();
    driver_.reset();
    folder_.reset();
    QVERIFY2(!gaveUp, "a modal window waited in vain and was closed");
}

void SelectPreviewTest::previewFitsTheBoxAndIsCentred_data() {
    QTest::addColumn<QSize>("picture");
    // The longer side is limited to 152 and the other follows, cut to an integer; the offsets are
    // halved leftovers, cut as well. For 300 x 199, 152 * 199 / 300 = 100.8 gives 100, x = (275 -
    // 152) / 2 = 61 and y = (244 - 100) / 2 = 72.
    QTest::addColumn<QRect>("shown");  // in a panel of the design size, 275 x 244
    QTest::newRow("640 x 480") << QSize(640, 480) << QRect(61, 65, 152, 114);
    QTest::newRow("480 x 640") << QSize(480, 640) << QRect(80, 46, 114, 152);
    QTest::newRow("300 x 200") << QSize(300, 200) << QRect(61, 71, 152, 101);
    QTest::newRow("300 x 199 is cut, not rounded") << QSize(300, 199) << QRect(61, 72, 152, 100);
    QTest::newRow("100 x 50 is not enlarged") << QSize(100, 50) << QRect(87, 97, 100, 50);
    QTest::newRow("152 x 152 stays") << QSize(152, 152) << QRect(61, 46, 152, 152);
    QTest::newRow("153 x 153 shrinks") << QSize(153, 153) << QRect(61, 46, 152, 152);
    QTest::newRow("152 x 153") << QSize(152, 153) << QRect(62, 46, 151, 152);
    // 152 * 1 / 1000 is cut to 0, so the preview has no height, yet the load counts as a success.
    QTest::newRow("1000 x 1 is invisible") << QSize(1000, 1) << QRect(61, 122, 152, 0);
    QTest::newRow("zero-byte BMP") << QSize(0, 0) << QRect(137, 122, 0, 0);
}

void SelectPreviewTest::previewFitsTheBoxAndIsCentred() {
    QFETCH(QSize, picture);
    QFETCH(QRect, shown);
    const Image image = lumivex::testing::randomImage(picture.width(), picture.height(), 3);
    folder_->bmp("p.bmp", image);
    // Makes sure the row really tests a zero-byte file: an empty image must be written as no bytes
    // at all.
    if (picture.isEmpty()) {
        QCOMPARE(folder_->read("p.bmp").size(), 0);
    }
    start();
    // The expected rectangles hold for this panel size only, so it is set explicitly before the
    // picture is placed.
    session_->control<QFrame>("Panel1")->resize(275, 244);
    pick("p.bmp");

    // The source keeps its full size whatever the preview does; random pixels would reveal a
    // shifted or swapped one.
    QVERIFY(workbench->SourceBitmap == image);
    QCOMPARE(preview()->geometry(), shown);
    QVERIFY(preview()->hasPicture());
    QCOMPARE(sizeText(), QString("图像尺寸%1*%2").arg(picture.width()).arg(picture.height()));
    // The label must have been resized to its new text, or a longer caption would be clipped.
    QCOMPARE(session_->control<QLabel>("ImageSizeLabel")->size(),
             session_->control<QLabel>("ImageSizeLabel")->sizeHint());
    QVERIFY(driver_->boxes().empty());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// Single precision, then truncation: floor(152 x short / long) exactly while the long side is
// below 2^17, however close the quotient comes to the next integer.
void SelectPreviewTest::fitCutsTheQuotientForEverySideBelowTwoToTheSeventeen() {
    // A quotient that is not whole misses the next integer by at least 1 / longSide. Below 2^17
    // that is more than 2^-17, half the spacing of floats between 128 and 256, so rounding to
    // single precision cannot reach the integer. 131071 is the last side with that margin, and 153
    // the first that shrinks.
    for (int longSide : {153, 1000, 65537, 100003, 131071}) {
        for (int shortSide = 1; shortSide <= longSide; ++shortSide) {
            const int expected = static_cast<int>(std::int64_t{152} * shortSide / longSide);
            const QSize wide = lumivex::previewSize(longSide, shortSide);
            const QSize tall = lumivex::previewSize(shortSide, longSide);
            // A plain comparison keeps message building to the first failing pair; the loops pass
            // through nearly 300,000.
            if (wide != QSize(152, expected) || tall != QSize(expected, 152)) {
                QFAIL(qPrintable(QString("%1 x %2 gives %3 x %4")
                                     .arg(longSide)
                                     .arg(shortSide)
                                     .arg(wide.width())
                                     .arg(wide.height())));
            }
        }
    }
}

void SelectPreviewTest::previewShowsThePictureScaledDown() {
    // At 100 x 50 this picture fits unscaled, so its random pixels must come back exactly.
    const Image small = lumivex::testing::randomImage(100, 50, 9);
    const Rgb teal{0, 128, 128};
    folder_->bmp("a.bmp", small);
    // Averaging one colour gives that colour again, so the scaled result is known without
    // repeating the scaling here.
    folder_->bmp("b.bmp", lumivex::testing::uniformImage(640, 480, teal));
    start();
    pick("a.bmp");
    QVERIFY(shownBy(preview()) == small);
    pick("b.bmp");
    QCOMPARE(preview()->size(), QSize(152, 114));
    QVERIFY(shownBy(preview()) == lumivex::testing::uniformImage(152, 114, teal));
    // One preview a load, at the size shown, beside the full-size SourceBitmap.
    QCOMPARE(preview()->picture().width(), 152);
    QCOMPARE(workbench->SourceBitmap.width(), 640);
}

void SelectPreviewTest::scaleDownAveragesTheBlockEachPixelCovers_data() {
    using lumivex::testing::blackWhite;
    QTest::addColumn<Image>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Image>("expected");
    // Each result pixel averages a 2 x 2 block, and both blocks are of one colour.
    QTest::newRow("halves") << blackWhite({"BBWW", "BBWW"}) << QSize(2, 1) << blackWhite({"BW"});
    // Mean 127.5 rounds up.
    QTest::newRow("mixed block") << blackWhite({"BW", "WB"}) << QSize(1, 1)
                                 << lumivex::testing::uniformImage(1, 1, {128, 128, 128});
    // Three columns into two: the first takes column 0, the second columns 1 and 2.
    QTest::newRow("uneven blocks") << blackWhite({"BWW"}) << QSize(2, 1) << blackWhite({"BW"});
    // The same seed gives the same pixels twice, so scaling to the present size must change
    // nothing.
    QTest::newRow("same size") << lumivex::testing::randomImage(5, 4, 2) << QSize(5, 4)
                               << lumivex::testing::randomImage(5, 4, 2);
    // The empty result still has its width of 152. This is the scaling behind a 1000 x 1 picture's
    // preview.
    QTest::newRow("no rows") << Image(1000, 1) << QSize(152, 0) << Image(152, 0);
}

void SelectPreviewTest::scaleDownAveragesTheBlockEachPixelCovers() {
    QFETCH(Image, picture);
    QFETCH(QSize, size);
    QFETCH(Image, expected);
    const Image scaled = lumivex::scaleDown(picture, size.width(), size.height());
    // Sizes are compared first so that a mismatch is reported in numbers; the image comparison can
    // only say false.
    QCOMPARE(scaled.width(), size.width());
    QCOMPARE(scaled.height(), size.height());
    QVERIFY(scaled == expected);
}

void SelectPreviewTest::failureLeavesItsState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");  // how the error box starts; "" for no box
    QTest::addColumn<int>("boxes");        // a file without any permission is read-only too
    QTest::addColumn<int>("source");
    QTest::addColumn<QSize>("sourceSize");

    const Image image = lumivex::testing::randomImage(8, 8, 4);
    const int unchanged = int(Source::Unchanged);
    // The length is passed because the data holds zero bytes; without it the array would end at
    // the first one.
    QTest::newRow("GIF") << "p.gif" << QByteArray("GIF89a\x01\x00\x01\x00", 10) << "" << 0
                         << unchanged << QSize();
    // Content that contradicts the extension is turned down silently, with no box and the old
    // source kept.
    QTest::newRow("BMP holding JPEG data")
        << "p.bmp" << encoded(image, "jpg") << "" << 0 << unchanged << QSize();
    QTest::newRow("JPEG holding BMP data")
        << "p.jpg" << encoded(image, "bmp") << "" << 0 << unchanged << QSize();
    QTest::newRow("BMP of 5 bytes") << "p.bmp" << QByteArray("BM\x01\x02\x03")
                                    << "Stream read error" << 1 << unchanged << QSize();
    QTest::newRow("BMP too large for memory")
        << "p.bmp" << bmpClaiming(60000, 60000) << "Out of memory" << 1 << unchanged << QSize();
    QTest::newRow("removed since listed") << "gone.bmp" << encoded(image, "bmp")
                                          << "Cannot open file \"" << 1 << unchanged << QSize();
    // Two boxes are expected: the read-only warning, then the error from opening the file.
    QTest::newRow("unreadable") << "locked.bmp" << encoded(image, "bmp") << "Cannot open file \""
                                << 2 << unchanged << QSize();
    // Unlike a zero-byte BMP, which loads as an empty picture, this is an error, and it still
    // empties the source.
    QTest::newRow("zero-byte JPEG")
        << "p.jpg" << QByteArray() << "JPEG error #" << 1 << int(Source::Empty) << QSize(0, 0);
    // The header yields 8 x 8 before decoding fails, so a white picture of that size replaces the
    // source.
    QTest::newRow("JPEG missing a table")
        << "p.jpg" << jpegWithoutQuantisationTable(image) << "JPEG error #" << 1
        << int(Source::White) << QSize(8, 8);
}

void SelectPreviewTest::failureLeavesItsState() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(int, boxes);
    QFETCH(int, source);
    QFETCH(QSize, sourceSize);
    const QString path = folder_->bytes(name, content);
    if (name == "locked.bmp") {
        // Permissions do not stop root, so the open would succeed and the row would test nothing.
        if (geteuid() == 0) {
            QSKIP("root reads every file");
        }
        QFile::setPermissions(path, {});
    }
    // A good load comes first, so that state left alone can be told from state never set.
    const Image before = lumivex::testing::randomImage(30, 20, 5);
    folder_->bmp("0before.bmp", before);
    start();
    // Removal must follow start(): the name is then already in the list and can still be picked.
    if (name == "gone.bmp") {
        QVERIFY(QFile::remove(path));
    }
    pick("0before.bmp");
    QVERIFY(workbench->SourceBitmap == before);
    const QRect placed = preview()->geometry();

    pick(name);
    // The good load raised no box, so the total belongs to the failing pick.
    QCOMPARE(static_cast<int>(driver_->boxes().size()), boxes);
    if (!message.isEmpty()) {
        // The last box is the error; for the unreadable file the read-only warning comes before
        // it.
        const ModalDriver::Box& box = driver_->boxes().back();
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        if (message.startsWith("Cannot open")) {
            QVERIFY2(box.text.contains(path), qPrintable(box.text));
        }
        QVERIFY2(!box.busyCursor, "the wait cursor is gone before the box shows");
    }
    // Only the white case reads sourceSize, so the other rows may leave it invalid or zero.
    switch (Source(source)) {
        case Source::Unchanged:
            QVERIFY(workbench->SourceBitmap == before);
            break;
        case Source::Empty:
            QVERIFY(workbench->SourceBitmap.empty());
            break;
        case Source::White:
            QVERIFY(workbench->SourceBitmap == lumivex::testing::uniformImage(sourceSize.width(),
                                                                              sourceSize.height(),
                                                                              {255, 255, 255}));
            break;
    }
    // The caption and the preview's place stay those of the earlier picture while the preview
    // itself is cleared. The list selection moves on to the failing file.
    QCOMPARE(sizeText(), QString("图像尺寸30*20"));
    QVERIFY(!preview()->hasPicture());
    QCOMPARE(preview()->geometry(), placed);
    QCOMPARE(session_->files().currentItem()->text(), name);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void SelectPreviewTest::readOnlyFileIsWarnedAboutThenLoaded() {
    const Image image = lumivex::testing::randomImage(40, 30, 6);
    const QString path = folder_->bmp("r.bmp", image);
    folder_->makeReadOnly("r.bmp");
    folder_->bmp("w.bmp", image);
    start();
    pick("r.bmp");
    QCOMPARE(driver_->boxTexts(),
             QStringList({"文件 " + path + " 是只读文件.  当保存文件时发生错误"}));
    // The warning must come up before the wait cursor is set, or with it lifted.
    QVERIFY(!driver_->boxes().front().busyCursor);
    QVERIFY(workbench->SourceBitmap == image);
    QVERIFY(preview()->hasPicture());
    QCOMPARE(sizeText(), QString("图像尺寸40*30"));

    // The same picture in a writable file adds no box, so the warning depends on the permission
    // and not on the content.
    pick("w.bmp");
    QCOMPARE(driver_->boxes().size(), std::size_t{1});
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SelectPreviewTest)
#include "select_preview_test.moc"
