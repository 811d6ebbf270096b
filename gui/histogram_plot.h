#pragma once

#include <QWidget>
#include <optional>

#include "core/gray_histogram.h"

namespace lumivex {

// One gray histogram as bars, two pixels of width a level, with an optional marker at one
// level. A plot that chooses levels reports a click, a drag and the arrow, page, Home and End
// keys as the level chosen.
class HistogramPlot : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMargin = 4;
    static constexpr int kLevelWidth = 2;
    static constexpr int kBarsHeight = 120;

    HistogramPlot(bool choosesLevels, QWidget* parent);

    void setHistogram(const GrayHistogram& histogram);
    void setLogarithmic(bool logarithmic);
    void setMarker(std::optional<int> level);
    std::optional<int> marker() const { return marker_; }

    // The level of the column at `x`, the nearest one beside the bars.
    static int levelAt(int x);

    QSize sizeHint() const override;

  signals:
    void levelChosen(int level);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    GrayHistogram histogram_{};
    std::optional<int> marker_;
    bool logarithmic_ = false;
    bool choosesLevels_;
};

}  // namespace lumivex
