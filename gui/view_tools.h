#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>
#include <memory>

#include "core/image.h"

class QAction;
class QPainter;
class QScrollArea;
class QSlider;
class QWidget;

namespace lumivex {

class HistogramWindow;
class PixelInspector;
class ViewZoom;

// What the View menu works on in the main window.
struct ViewControls {
    std::array<QScrollArea*, 2> areas;  // the left and the right view
    std::array<QWidget*, 2> surfaces;   // their paint surfaces
    QSlider* threshold;
    QAction* zoomIn;
    QAction* zoomOut;
    QAction* actualSize;
    QAction* fitToWindow;
    QAction* pixelInspector;
    QAction* histogram;
};

// The View menu: the zoom of both views and the two tool windows that look at their buffers,
// the image to be processed (view 0) and the processed image (view 1).
class ViewTools : public QObject {
    Q_OBJECT

  public:
    ViewTools(const ViewControls& controls, std::function<const Image&(int view)> image,
              QWidget* window);
    ~ViewTools() override;

    ViewZoom& zoom() { return *zoom_; }
    PixelInspector& inspector() { return *inspector_; }
    HistogramWindow& histogram() { return *histogram_; }

    // The size of a paint surface that shows `image`.
    QSize surfaceSize(const Image& image) const;
    void paint(int view, QPainter& painter, const QRect& exposed);

    // The buffer of `view` has changed.
    void imageChanged(int view);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ViewControls controls_;
    std::unique_ptr<ViewZoom> zoom_;
    PixelInspector* inspector_;
    HistogramWindow* histogram_;
};

}  // namespace lumivex
