#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/image.h"
#include "gui/tool_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lumivex {

// The text of the pixel at `at`: "R,G,B", or one number for a gray pixel when `grayAsOne`;
// empty outside the picture.
QString pixelCellText(const Image& image, QPoint at, bool grayAsOne);

// The two n x n neighbourhoods of `centre` as the clipboard gets them: "x=X y=Y n=N", the rows of
// the source, an empty line and the rows of the result, every line ended; cells are "R,G,B",
// separated by one tab, and empty outside the picture.
QString neighbourhoodText(const Image& source, const Image& result, QPoint centre, int n);

class InspectorGrid;

// The pixels of the image to be processed (view 0) and of the processed image (view 1) around
// one position, side by side. The position follows the mouse over the views until a click pins
// it; the arrow keys then move it a pixel at a time.
class PixelInspector : public ToolWindow {
    Q_OBJECT

  public:
    static constexpr int kFirstSize = 5;

    PixelInspector(std::function<const Image&(int view)> image, QWidget* parent);

    std::optional<QPoint> position() const { return position_; }
    bool pinned() const;
    int size() const { return size_; }

    // The mouse is over `at` of the image: the position follows unless it is pinned.
    void hover(QPoint at);
    // A click at `at`: the position stays there.
    void pin(QPoint at);
    // Moves a pinned position by `step`; true when it did.
    bool movePinned(QPoint step);

    // A buffer has changed: the cells show its new pixels.
    void imageChanged();

    // Puts neighbourhoodText of the position on the clipboard.
    void copy();

  private:
    void setPosition(QPoint at);
    void setSize(int size);
    void showCells();

    std::function<const Image&(int view)> image_;
    std::optional<QPoint> position_;
    int size_ = kFirstSize;
    QLabel* where_ = nullptr;
    InspectorGrid* grid_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QCheckBox* pin_ = nullptr;
    QPushButton* copy_ = nullptr;
};

}  // namespace lumivex
