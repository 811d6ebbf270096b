#include "app/VistrelMainUnit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QThread>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "codec/save_format.h"
#include "gui/application.h"
#include "gui/busy_cursor.h"
#include "gui/designed_layout.h"
#include "gui/focus_frame.h"
#include "gui/frame_placement.h"
#include "gui/notice_box.h"
#include "gui/paint_box.h"
#include "gui/view_tools.h"
#include "select/ImageFileSelect.h"
#include "select/file_list_box.h"

namespace lumivex {

std::unique_ptr<Workbench> workbench;

}  // namespace lumivex

QString ImageDirectory;
QString LastFileName;
QString ClosingFlag;

TVistrelForm* VistrelForm = nullptr;

using lumivex::Command;
using lumivex::workbench;

namespace {

// Save As lets this many rounds of pending events run before it writes, and then pauses.
constexpr int kEventRoundsBeforeSaving = 32;
constexpr unsigned long kPauseAfterSavingMs = 400;

}  // namespace

// The resources live in a static library; Q_INIT_RESOURCE must be used outside any namespace.
static void initResources() {
    Q_INIT_RESOURCE(lumivex);
}

TVistrelForm::TVistrelForm(QWidget* parent) : QMainWindow(parent) {
    initResources();
    setupUi(this);
    createSaveDialog();
    // QScrollArea::setWidget turns background filling on; the surfaces have no background.
    PaintBox1->setAutoFillBackground(false);
    PaintBox2->setAutoFillBackground(false);
    // Enter presses the focused button as Space does, here as in a dialog.
    BitBtn1->setAutoDefault(true);
    lumivex::showFocusFrame(*ScrollBox1);
    lumivex::showFocusFrame(*ScrollBox2);
    clientScrollArea->installEventFilter(this);
    setAcceptDrops(true);

    const qreal scale = lumivex::designScale(*screen());
    outerSize_ = lumivex::scaled(size(), scale);
    placement_ =
        new lumivex::FramePlacement(*this, [this](const QMargins& frame) { placeOnScreen(frame); });
    lumivex::scaleDesignedArea(*clientArea, scale);

    createActions();
    FormCreate();
}

TVistrelForm::~TVistrelForm() {
    FormDestroy();
}

void TVistrelForm::createSaveDialog() {
    SavePictureDialog1 = new QFileDialog(this);
    SavePictureDialog1->setObjectName(QStringLiteral("SavePictureDialog1"));
    SavePictureDialog1->setOptions(QFileDialog::DontUseNativeDialog |
                                   QFileDialog::DontConfirmOverwrite);
    SavePictureDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SavePictureDialog1->setFileMode(QFileDialog::AnyFile);
    SavePictureDialog1->setNameFilters(
        {QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("JPEG (*.jpg)")});
    SavePictureDialog1->setDefaultSuffix(QStringLiteral("jpg"));
    // The name field's completer shows its popup as a window of its own, which it hides only
    // when the field loses the focus. Enter in that popup saves, and the dialog closes with the
    // field still focused: the popup would stay on screen and take the next keystroke.
    connect(SavePictureDialog1, &QDialog::finished, this, [this] {
        for (const QCompleter* completer : SavePictureDialog1->findChildren<QCompleter*>()) {
            completer->popup()->hide();
        }
    });
}

template <class Sender, class Signal, class... Args>
void TVistrelForm::handle(Sender* sender, Signal signal, void (TVistrelForm::*handler)(Args...)) {
    connect(sender, signal, this, [this, handler](Args... args) {
        lumivex::runHandler([&] { (this->*handler)(args...); });
    });
}

void TVistrelForm::createActions() {
    handle(OpenImage, &QAction::triggered, &TVistrelForm::OpenImageClick);
    handle(SaveAs, &QAction::triggered, &TVistrelForm::SaveAsClick);
    handle(Exit, &QAction::triggered, &TVistrelForm::ExitClick);

    handle(LoadPrimitiveImage, &QAction::triggered, &TVistrelForm::LoadPrimitiveImageClick);
    handle(Gray1, &QAction::triggered, &TVistrelForm::Gray1Click);
    handle(TwoValue, &QAction::triggered, &TVistrelForm::TwoValueClick);
    handle(InvertImage, &QAction::triggered, &TVistrelForm::InvertImageClick);
    handle(Filter, &QAction::triggered, &TVistrelForm::FilterClick);
    handle(Sobel, &QAction::triggered, &TVistrelForm::SobelClick);
    handle(Prewitt, &QAction::triggered, &TVistrelForm::PrewittClick);
    handle(Erode, &QAction::triggered, &TVistrelForm::ErodeClick);
    handle(Dilate, &QAction::triggered, &TVistrelForm::DilateClick);
    handle(About, &QAction::triggered, &TVistrelForm::AboutClick);

    handle(BitBtn1, &QPushButton::clicked, &TVistrelForm::BitBtn1Click);
    handle(TwoValueTrackBar, &QSlider::valueChanged, &TVistrelForm::TwoValueTrackBarChange);
    handle(PaintBox1, &lumivex::PaintBox::paintRequested, &TVistrelForm::PaintBox1Paint);
    handle(PaintBox2, &lumivex::PaintBox::paintRequested, &TVistrelForm::PaintBox2Paint);

    viewTools_ = std::make_unique<lumivex::ViewTools>(
        lumivex::ViewControls{{ScrollBox1, ScrollBox2},
                              {PaintBox1, PaintBox2},
                              TwoValueTrackBar,
                              ZoomIn,
                              ZoomOut,
                              ActualSize,
                              FitToWindow,
                              PixelViewer,
                              Histogram},
        [](int view) -> const lumivex::Image& {
            return view == 0 ? workbench->SourceBitmap : workbench->ResultBitmap;
        },
        this);
}

void TVistrelForm::FormCreate() {
    workbench = std::make_unique<lumivex::Workbench>();
    ImageDirectory = QDir::currentPath();
}

void TVistrelForm::FormDestroy() {
    workbench.reset();
    ClosingFlag = QStringLiteral("Y");
}

void TVistrelForm::FormResize() {
    if (workbench == nullptr || ClosingFlag == QStringLiteral("Y")) {
        return;
    }
    FitSourceView();
    PaintBox1->update();
}

void TVistrelForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    lumivex::runHandler([this] { FormResize(); });
}

// The window scrolls when it is smaller than its controls but has no keys of its own: a key that
// the focused control leaves (the page keys on the transfer button) passes its scroll area by.
bool TVistrelForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clientScrollArea &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TVistrelForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        placement_->placeNow();
    }
}

// The designed size counts the frame.
void TVistrelForm::placeOnScreen(const QMargins& frame) {
    const QRect available = screen()->availableGeometry();
    QRect outer({0, 0}, outerSize_);
    outer.moveCenter(available.center());
    // On a screen too small for the window, the caption and the menu stay in view.
    outer.moveTo(std::max(outer.left(), available.left()), std::max(outer.top(), available.top()));
    setGeometry(outer - frame);
}

void TVistrelForm::InitialImages() {
    workbench->InitialImages();
    PaintBox1->resize(viewTools_->surfaceSize(workbench->SourceBitmap));
    PaintBox2->resize(viewTools_->surfaceSize(workbench->SourceBitmap));
}

void TVistrelForm::FitSourceView() {
    PaintBox1->resize(viewTools_->surfaceSize(workbench->SourceBitmap));
}

void TVistrelForm::PaintPrimitive() {
    viewTools_->imageChanged(0);
    PaintBox1->update();
}

void TVistrelForm::PaintSource() {
    viewTools_->imageChanged(0);
    PaintBox1->update();
}

void TVistrelForm::PaintResult() {
    viewTools_->imageChanged(1);
    PaintBox2->update();
}

void TVistrelForm::PaintBox1Paint(QPainter& painter, const QRect& exposed) {
    viewTools_->paint(0, painter, exposed);
}

void TVistrelForm::PaintBox2Paint(QPainter& painter, const QRect& exposed) {
    viewTools_->paint(1, painter, exposed);
}

// The dialog has loaded every file it selected into SourceBitmap already; OK takes the image
// over, Cancel steps the selection back so that the next Open offers the same file again.
void TVistrelForm::OpenImageClick() {
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    lumivex::FileListBox& files = ImageSelectForm->fileList();
    if (ImageSelectForm->exec() == QDialog::Accepted) {
        LastFileName = files.fileName();
        InitialImages();
        PaintPrimitive();
        PaintResult();
        if (files.itemIndex() >= 0) {
            setWindowTitle(QStringLiteral("Lumivex-") + files.item(files.itemIndex())->text());
        }
        return;
    }
    if (files.itemIndex() > 0) {
        files.setItemIndex(files.itemIndex() - 1);
    }
    // The dialog may have loaded another picture into SourceBitmap all the same.
    viewTools_->imageChanged(0);
}

// The form follows the name's extension alone, whichever filter is selected.
void TVistrelForm::SaveAsClick() {
    if (!savedName_.isEmpty()) {
        SavePictureDialog1->selectFile(savedName_);
    }
    if (SavePictureDialog1->exec() != QDialog::Accepted) {
        return;
    }
    const QString name = SavePictureDialog1->selectedFiles().value(0);
    savedName_ = name;
    const std::string path = QFile::encodeName(name).toStdString();
    const std::optional<lumivex::SaveFormat> format =
        lumivex::saveFormatForExtension(lumivex::saveExtension(path));
    // The message names the file last opened or chosen here, which LastFileName still holds.
    if (!format) {
        lumivex::showNotice(this, QStringLiteral("错误的文件扩展名") + LastFileName +
                                      QStringLiteral(" (.jpg .bmp)"));
    }
    // A command or slider change already queued runs first; its result is what is written.
    for (int round = 0; round < kEventRoundsBeforeSaving; ++round) {
        QCoreApplication::processEvents();
    }
    if (format) {
        lumivex::saveImage(workbench->ResultBitmap, path, *format);
    }
    QThread::msleep(kPauseAfterSavingMs);
    LastFileName = name;

    lumivex::FileListBox& files = ImageSelectForm->fileList();
    const int index = files.itemIndex();
    files.readDirectory();
    files.setItemIndex(index);
}

void TVistrelForm::ExitClick() {
    close();
}

void TVistrelForm::LoadPrimitiveImageClick() {
    workbench->recallPrimitive();
    PaintPrimitive();
}

void TVistrelForm::BitBtn1Click() {
    workbench->transferResult();
    PaintSource();
}

void TVistrelForm::TwoValueTrackBarChange() {
    TwoValueLabel->setText(QString::number(TwoValueTrackBar->value()));
    TwoValueLabel->adjustSize();
    TwoValueClick();
}

// An image-processing menu item names its command in the form ("command"), and the median
// filter's and the edge detectors' items turn on double buffering ("doubleBuffered").
void TVistrelForm::runCommand(const QAction& item) {
    const std::optional<Command> command =
        lumivex::commandFromName(item.property("command").toString().toStdString());
    if (!command) {
        throw std::logic_error("the menu item " + item.objectName().toStdString() +
                               " names no command");
    }
    if (item.property("doubleBuffered").toBool()) {
        DoubleBuffered = true;
    }
    const int threshold =
        lumivex::takesThreshold(*command) ? TwoValueTrackBar->value() : lumivex::kDefaultThreshold;
    const lumivex::BusyCursor busy;
    workbench->run(*command, threshold);
    PaintResult();
}

void TVistrelForm::Gray1Click() {
    runCommand(*Gray1);
}

void TVistrelForm::TwoValueClick() {
    runCommand(*TwoValue);
}

void TVistrelForm::InvertImageClick() {
    runCommand(*InvertImage);
}

void TVistrelForm::FilterClick() {
    runCommand(*Filter);
}

void TVistrelForm::DilateClick() {
    runCommand(*Dilate);
}

void TVistrelForm::ErodeClick() {
    runCommand(*Erode);
}

void TVistrelForm::SobelClick() {
    runCommand(*Sobel);
}

void TVistrelForm::PrewittClick() {
    runCommand(*Prewitt);
}
