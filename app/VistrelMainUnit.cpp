#include "app/VistrelMainUnit.h"

#include <QDir>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "app/application.h"
#include "app/busy_cursor.h"
#include "app/designed_layout.h"
#include "app/paint_box.h"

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

QSize sizeOf(const lumivex::Image& image) {
    return {image.width(), image.height()};
}

}  // namespace

// The resources live in a static library; Q_INIT_RESOURCE must be used outside any namespace.
static void initResources() {
    Q_INIT_RESOURCE(lumivex);
}

TVistrelForm::TVistrelForm(QWidget* parent) : QMainWindow(parent) {
    initResources();
    setupUi(this);
    // QScrollArea::setWidget turns background filling on; the surfaces have no background.
    PaintBox1->setAutoFillBackground(false);
    PaintBox2->setAutoFillBackground(false);

    const qreal scale = lumivex::designScale(*screen());
    outerSize_ = lumivex::scaled(size(), scale);
    lumivex::scaleDesignedArea(*clientArea, scale);

    createActions();
    FormCreate();
}

TVistrelForm::~TVistrelForm() {
    FormDestroy();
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

    handle(BitBtn1, &QPushButton::clicked, &TVistrelForm::BitBtn1Click);
    handle(TwoValueTrackBar, &QSlider::valueChanged, &TVistrelForm::TwoValueTrackBarChange);
    handle(PaintBox1, &lumivex::PaintBox::paintRequested, &TVistrelForm::PaintBox1Paint);
    handle(PaintBox2, &lumivex::PaintBox::paintRequested, &TVistrelForm::PaintBox2Paint);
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

void TVistrelForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        placeOnScreen();
    }
}

// The designed size counts the frame, which is known only once the window exists.
void TVistrelForm::placeOnScreen() {
    resize(outerSize_ - (frameGeometry().size() - geometry().size()));
    const QRect available = screen()->availableGeometry();
    QRect outer({0, 0}, outerSize_);
    outer.moveCenter(available.center());
    // On a screen too small for the window, the caption and the menu stay in view.
    move(std::max(outer.left(), available.left()), std::max(outer.top(), available.top()));
}

void TVistrelForm::InitialImages() {
    workbench->InitialImages();
    PaintBox1->resize(sizeOf(workbench->SourceBitmap));
    PaintBox2->resize(sizeOf(workbench->SourceBitmap));
}

void TVistrelForm::FitSourceView() {
    PaintBox1->resize(sizeOf(workbench->SourceBitmap));
}

void TVistrelForm::PaintPrimitive() {
    PaintBox1->update();
}

void TVistrelForm::PaintSource() {
    PaintBox1->update();
}

void TVistrelForm::PaintResult() {
    PaintBox2->update();
}

void TVistrelForm::PaintBox1Paint(QPainter& painter, const QRect& exposed) {
    lumivex::drawImage(painter, workbench->SourceBitmap, exposed);
}

void TVistrelForm::PaintBox2Paint(QPainter& painter, const QRect& exposed) {
    lumivex::drawImage(painter, workbench->ResultBitmap, exposed);
}

// Opening comes with the selection dialog; until then the item does nothing.
void TVistrelForm::OpenImageClick() {}

// Saving comes with SavePictureDialog1; until then the item does nothing.
void TVistrelForm::SaveAsClick() {}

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

void TVistrelForm::runCommand(Command command, int threshold) {
    const lumivex::BusyCursor busy;
    workbench->run(command, threshold);
    PaintResult();
}

void TVistrelForm::Gray1Click() {
    runCommand(Command::Gray);
}

void TVistrelForm::TwoValueClick() {
    runCommand(Command::Threshold, TwoValueTrackBar->value());
}

void TVistrelForm::InvertImageClick() {
    runCommand(Command::Invert);
}

void TVistrelForm::FilterClick() {
    DoubleBuffered = true;
    runCommand(Command::Median);
}

void TVistrelForm::DilateClick() {
    runCommand(Command::Dilate);
}

void TVistrelForm::ErodeClick() {
    runCommand(Command::Erode);
}

void TVistrelForm::SobelClick() {
    DoubleBuffered = true;
    runCommand(Command::Sobel);
}

void TVistrelForm::PrewittClick() {
    DoubleBuffered = true;
    runCommand(Command::Prewitt);
}
