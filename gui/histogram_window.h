#pragma once

#include <array>
#include <functional>

#include "core/gray_histogram.h"
#include "core/image.h"
#include "gui/tool_window.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace lumivex {

class HistogramPlot;

// The histograms of the gray values of the image to be processed (view 0) and of the processed
// image (view 1), one above the other, with their statistics. A marker stands at the threshold
// slider's position; choosing a level in the upper histogram, or Otsu's threshold, moves the
// slider, which runs the threshold as any move of it does.
class HistogramWindow : public ToolWindow {
    Q_OBJECT

  public:
    HistogramWindow(QSlider* threshold, std::function<const Image&(int view)> image,
                    QWidget* parent);

    // The buffer of `view` has changed: its histogram follows at once while the window shows.
    void imageChanged(int view);

    const GrayHistogram& histogram(int view) const { return histograms_[view]; }

    // Sets the slider to Otsu's threshold of the upper histogram, or says why there is none.
    void autoThreshold();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh(int view);
    void setScale(bool logarithmic);

    QSlider* threshold_;
    std::function<const Image&(int view)> image_;
    std::array<GrayHistogram, 2> histograms_{};
    std::array<bool, 2> stale_{true, true};
    std::array<HistogramPlot*, 2> plots_{};
    std::array<QLabel*, 2> statistics_{};
    QCheckBox* logarithmic_ = nullptr;
    QPushButton* otsu_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace lumivex
