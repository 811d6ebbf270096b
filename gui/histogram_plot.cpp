/*
 * Draws a grey histogram as bars and, if built to choose levels, turns clicks, drags and keys into
 * levels. The setters store what paintEvent reads and request a repaint. A choice is only emitted
 * as levelChosen; the marker stays put until setMarker is called. Keys step from the marker, so a
 * receiver must hand the level back for repeated presses to advance.
 */
#include "gui/histogram_plot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

constexpr int kLevels = 256;
// The page keys move the chosen level by this much.
constexpr int kPageLevels = 16;

}  // namespace

HistogramPlot::HistogramPlot(bool choosesLevels, QWidget* parent)
    : QWidget(parent), choosesLevels_(choosesLevels) {
    // The size is fixed because painting and levelAt both map pixels to levels by the same
    // constants, without regard to the actual width.
    setFixedSize(sizeHint());
    setFocusPolicy(choosesLevels ? Qt::StrongFocus : Qt::NoFocus);
}

QSize HistogramPlot::sizeHint() const {
    return {kLevels * kLevelWidth + 2 * kMargin, kBarsHeight + 2 * kMargin};
}

void HistogramPlot::setHistogram(const GrayHistogram& histogram) {
    histogram_ = histogram;
    update();
}

void HistogramPlot::setLogarithmic(bool logarithmic) {
    logarithmic_ = logarithmic;
    update();
}

void HistogramPlot::setMarker(std::optional<int> level) {
    marker_ = level;
    update();
}

int HistogramPlot::levelAt(int x) {
    // A drag can leave the widget, so positions beyond either margin give level 0 or 255.
    return std::clamp((x - kMargin) / kLevelWidth, 0, kLevels - 1);
}

void HistogramPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const std::uint64_t highest = *std::max_element(histogram_.begin(), histogram_.end());
    const int bottom = kMargin + kBarsHeight;
    // With no counts at all the bars are skipped, which also keeps the division by top away from
    // zero.
    if (highest > 0) {
        // log1p maps a count of 0 to 0 and a count of 1 to about 0.69, so single pixels still have
        // a share where a plain logarithm would give none.
        const double top =
            logarithmic_ ? std::log1p(static_cast<double>(highest)) : static_cast<double>(highest);
        for (int g = 0; g < kLevels; ++g) {
            const auto n = static_cast<double>(histogram_[g]);
            const double share = (logarithmic_ ? std::log1p(n) : n) / top;
            // Any level that occurs shows at least one pixel of bar.
            const int height =
                histogram_[g] == 0
                    ? 0
                    : std::max(1, static_cast<int>(std::lround(share * kBarsHeight)));
            painter.fillRect(kMargin + g * kLevelWidth, bottom - height, kLevelWidth, height,
                             QColor(64, 64, 64));
        }
    }
    // Painted after the bars and over the full height, so it covers the bar of its own level.
    if (marker_) {
        painter.fillRect(kMargin + *marker_ * kLevelWidth, 0, kLevelWidth, height(), Qt::red);
    }
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(160, 160, 160));
    // A one-pixel pen draws the right and bottom lines just outside the rectangle given, hence one
    // less; the focus line lies one pixel further in.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void HistogramPlot::mousePressEvent(QMouseEvent* event) {
    if (!choosesLevels_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit levelChosen(levelAt(event->position().toPoint().x()));
}

void HistogramPlot::mouseMoveEvent(QMouseEvent* event) {
    // Move events carry no single button, so the held buttons are tested instead.
    if (!choosesLevels_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    emit levelChosen(levelAt(event->position().toPoint().x()));
}

void HistogramPlot::keyPressEvent(QKeyEvent* event) {
    // Without a marker the keys count from 0: Right then chooses 1.
    const int level = marker_.value_or(0);
    int chosen = level;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            chosen = level - 1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            chosen = level + 1;
            break;
        case Qt::Key_PageDown:
            chosen = level - kPageLevels;
            break;
        case Qt::Key_PageUp:
            chosen = level + kPageLevels;
            break;
        case Qt::Key_Home:
            chosen = 0;
            break;
        case Qt::Key_End:
            chosen = kLevels - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    if (choosesLevels_) {
        // Steps stop at the ends: Page Up from 250 gives 266, emitted as 255.
        emit levelChosen(std::clamp(chosen, 0, kLevels - 1));
    }
}

}  // namespace lumivex
