/*
 * Reads the pixels around one position from two images and shows them as two grids of text, or
 * copies them as tab-separated rows. Hovering, pinning, the arrow keys and the size box all end in
 * showCells, which rebuilds the cell texts from the present buffers and hands them to the grid;
 * the grid itself never touches an image. The pin check box holds the pinned state: while it is
 * checked, hovering is ignored and arrow steps are accepted.
 */
#include "gui/pixel_inspector.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace lumivex {

// The bounds test comes before any pixel address is formed, so callers may pass positions beyond
// the edges, negative ones included, and get an empty text.
QString pixelCellText(const Image& image, QPoint at, bool grayAsOne) {
    if (at.x() < 0 || at.y() < 0 || at.x() >= image.width() || at.y() >= image.height()) {
        return {};
    }
    const std::uint8_t* pixel =
        image.row(at.y()) + static_cast<std::size_t>(at.x()) * Image::kBytesPerPixel;
    // Pixels are stored blue first: the bytes 10, 20, 30 read "30,20,10".
    const int red = pixel[2];
    const int green = pixel[1];
    const int blue = pixel[0];
    if (grayAsOne && red == green && green == blue) {
        return QString::number(red);
    }
    return QStringLiteral("%1,%2,%3").arg(red).arg(green).arg(blue);
}

QString neighbourhoodText(const Image& source, const Image& result, QPoint centre, int n) {
    QString text = QStringLiteral("x=%1 y=%2 n=%3\n").arg(centre.x()).arg(centre.y()).arg(n);
    // n is odd, so that the centre has equally many cells on both sides: 5 gives offsets from -2
    // to 2, five cells a row.
    const int reach = n / 2;
    const auto grid = [&](const Image& image) {
        for (int dy = -reach; dy <= reach; ++dy) {
            QStringList cells;
            for (int dx = -reach; dx <= reach; ++dx) {
                // Gray pixels are not shortened here, so a cell inside the picture has three
                // numbers whatever its colour.
                cells << pixelCellText(image, centre + QPoint(dx, dy), false);
            }
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    };
    grid(source);
    text += QLatin1Char('\n');
    grid(result);
    return text;
}

// Both neighbourhoods as grids of cells, the centre framed; the arrow keys ask to move.
class InspectorGrid : public QWidget {
  public:
    explicit InspectorGrid(std::function<void(QPoint)> step, QWidget* parent)
        : QWidget(parent), step_(std::move(step)) {
        // Focus by click as well as by Tab; without it the arrow keys would not arrive here.
        setFocusPolicy(Qt::StrongFocus);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }

    // Each list holds size * size texts, row by row. The fixed size changes with the cell count,
    // and the window's layout follows it.
    void setCells(int size, std::array<QStringList, 2> cells) {
        size_ = size;
        cells_ = std::move(cells);
        setFixedSize(sizeHint());
        update();
    }

    QSize sizeHint() const override {
        return {2 * size_ * cellWidth() + kGap + 2, titleHeight() + size_ * cellHeight() + 2};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QString titles[] = {QStringLiteral("待处理图像"), QStringLiteral("处理后图像")};
        const int w = cellWidth();
        const int h = cellHeight();
        for (int view = 0; view < 2; ++view) {
            // With cells 80 wide and a size of 5, the grids start at 1 and at 1 + 400 + 16 = 417.
            const int left = 1 + view * (size_ * w + kGap);
            const int top = titleHeight();
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(left, 0, size_ * w, top), Qt::AlignLeft | Qt::AlignVCenter,
                             titles[view]);
            for (int row = 0; row < size_; ++row) {
                for (int column = 0; column < size_; ++column) {
                    const QRect cell(left + column * w, top + row * h, w, h);
                    // value() gives an empty text for an index beyond the list, so before the
                    // first position the cells are drawn gray, like those outside the picture.
                    const QString& text = cells_[view].value(row * size_ + column);
                    const bool centre = row == size_ / 2 && column == size_ / 2;
                    painter.fillRect(cell, text.isEmpty() ? QColor(224, 224, 224)
                                           : centre       ? QColor(255, 244, 176)
                                                          : QColor(Qt::white));
                    painter.setPen(QColor(160, 160, 160));
                    // A one-pixel pen draws the right and bottom edges one pixel outside the
                    // rectangle, hence the adjustment.
                    painter.drawRect(cell.adjusted(0, 0, -1, -1));
                    painter.setPen(Qt::black);
                    painter.drawText(cell, Qt::AlignCenter, text);
                }
            }
            // Framed after all cells, so that no neighbour paints over it; the inset keeps the
            // two-pixel pen within the cell.
            const QRect centre(left + (size_ / 2) * w, top + (size_ / 2) * h, w, h);
            painter.setPen(QPen(Qt::red, 2));
            painter.drawRect(centre.adjusted(1, 1, -1, -1));
        }
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Left:
                return step_({-1, 0});
            case Qt::Key_Right:
                return step_({1, 0});
            case Qt::Key_Up:
                return step_({0, -1});
            case Qt::Key_Down:
                return step_({0, 1});
            default:
                // QWidget ignores the key, which lets it travel on to the dialog, where Esc closes
                // the window.
                QWidget::keyPressEvent(event);
        }
    }

  private:
    static constexpr int kGap = 16;

    int cellWidth() const {
        // Measured on the longest text a cell can hold, so the grid keeps its width as the pixel
        // values change.
        return fontMetrics().horizontalAdvance(QStringLiteral("255,255,255")) + 10;
    }
    int cellHeight() const { return fontMetrics().height() + 8; }
    int titleHeight() const { return fontMetrics().height() + 6; }

    std::function<void(QPoint)> step_;
    int size_ = PixelInspector::kFirstSize;
    std::array<QStringList, 2> cells_;
};

PixelInspector::PixelInspector(std::function<const Image&(int view)> image, QWidget* parent)
    : ToolWindow(QStringLiteral("像素查看器"), Side::Below, parent), image_(std::move(image)) {
    auto* layout = new QVBoxLayout(this);
    where_ = new QLabel(this);
    where_->setObjectName(QStringLiteral("InspectedPosition"));
    layout->addWidget(where_);
    // The result of movePinned is dropped: an arrow key does nothing while the position is not
    // pinned.
    grid_ = new InspectorGrid([this](QPoint step) { movePinned(step); }, this);
    grid_->setObjectName(QStringLiteral("InspectorGrid"));
    grid_->setAccessibleName(QStringLiteral("像素邻域"));
    grid_->setAccessibleDescription(QStringLiteral(
        "待处理图像和处理后图像在所查看位置周围的像素值；固定位置后可用方向键逐像素移动"));
    layout->addWidget(grid_);

    auto* controls = new QHBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("邻域(&N)："), this);
    sizes_ = new QComboBox(this);
    sizes_->setObjectName(QStringLiteral("NeighbourhoodSize"));
    for (int n : {3, 5, 7}) {
        sizes_->addItem(QStringLiteral("%1 × %1").arg(n), n);
    }
    // Chosen before currentIndexChanged is connected: setSize leads to showCells, which needs the
    // copy button, not yet created here.
    sizes_->setCurrentIndex(sizes_->findData(kFirstSize));
    sizeLabel->setBuddy(sizes_);
    pin_ = new QCheckBox(QStringLiteral("固定位置(&X)"), this);
    pin_->setObjectName(QStringLiteral("PinPosition"));
    copy_ = new QPushButton(QStringLiteral("复制(&C)"), this);
    copy_->setObjectName(QStringLiteral("CopyNeighbourhood"));
    copy_->setAutoDefault(false);
    copy_->setAccessibleDescription(QStringLiteral("把两个邻域的像素值复制到剪贴板"));
    controls->addWidget(sizeLabel);
    controls->addWidget(sizes_);
    controls->addWidget(pin_);
    controls->addStretch();
    controls->addWidget(copy_);
    layout->addLayout(controls);
    auto* hint = new QLabel(
        QStringLiteral("在视图上移动鼠标查看像素；单击固定位置，然后用方向键逐像素移动。"), this);
    layout->addWidget(hint);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(sizes_, &QComboBox::currentIndexChanged, this,
            [this] { setSize(sizes_->currentData().toInt()); });
    connect(pin_, &QCheckBox::toggled, this, [this](bool on) {
        // Pinning by the check box before the mouse has been over an image starts at the top-left
        // pixel, so the arrow keys have a position to move.
        if (on && !position_) {
            setPosition({0, 0});
        }
    });
    connect(copy_, &QPushButton::clicked, this, &PixelInspector::copy);
    setTabOrder(grid_, sizes_);
    setTabOrder(sizes_, pin_);
    setTabOrder(pin_, copy_);
    // Sets the starting state: the prompt for the mouse, a disabled copy button and an empty grid
    // of the first size.
    showCells();
}

bool PixelInspector::pinned() const {
    return pin_->isChecked();
}

void PixelInspector::hover(QPoint at) {
    if (!pinned()) {
        setPosition(at);
    }
}

void PixelInspector::pin(QPoint at) {
    // When there is no position yet, checking the box first puts it at (0, 0); the next line then
    // replaces that with the clicked pixel.
    pin_->setChecked(true);
    setPosition(at);
}

bool PixelInspector::movePinned(QPoint step) {
    if (!pinned() || !position_) {
        return false;
    }
    // The position stays on the larger of the two pictures.
    const int width = std::max(image_(0).width(), image_(1).width());
    const int height = std::max(image_(0).height(), image_(1).height());
    const QPoint moved = *position_ + step;
    // The inner max keeps the upper limit from falling below 0, as std::clamp requires, when both
    // images are empty. In a width of 640, a step right from 639 stays at 639, and the result is
    // still true.
    setPosition({std::clamp(moved.x(), 0, std::max(width - 1, 0)),
                 std::clamp(moved.y(), 0, std::max(height - 1, 0))});
    return true;
}

void PixelInspector::imageChanged() {
    if (isVisible()) {
        showCells();
    }
}

void PixelInspector::copy() {
    if (position_) {
        // Built from the images rather than from the grid's texts, in which gray pixels are
        // shortened to one number.
        QApplication::clipboard()->setText(
            neighbourhoodText(image_(0), image_(1), *position_, size_));
    }
}

void PixelInspector::setPosition(QPoint at) {
    position_ = at;
    showCells();
}

void PixelInspector::setSize(int size) {
    size_ = size;
    showCells();
}

void PixelInspector::showCells() {
    std::array<QStringList, 2> cells;
    if (position_) {
        where_->setText(QStringLiteral("x=%1  y=%2").arg(position_->x()).arg(position_->y()));
        const int reach = size_ / 2;
        for (int view = 0; view < 2; ++view) {
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Cells outside the picture are added as empty texts rather than skipped: the
                    // grid finds a cell at row * size + column, the centre of a 5 x 5 grid at 12.
                    cells[view] << pixelCellText(image_(view), *position_ + QPoint(dx, dy), true);
                }
            }
        }
    } else {
        where_->setText(QStringLiteral("把鼠标移到图像上"));
    }
    copy_->setEnabled(position_.has_value());
    grid_->setCells(size_, cells);
}

}  // namespace lumivex
