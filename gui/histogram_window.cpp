/*
 * Counts the gray values of two images on demand and keeps the plots, their statistics and the
 * threshold slider in step. A change of image only marks its view stale; refresh does the
 * counting, at once in a visible window, otherwise when the window shows or the automatic
 * threshold asks. The slider holds the threshold: a level chosen in the upper plot and Otsu's
 * result both go to it, and its valueChanged signal moves the marker.
 */
#include "gui/histogram_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>
#include <optional>

#include "gui/histogram_plot.h"

namespace lumivex {

namespace {

QString statisticsText(const GrayStatistics& statistics) {
    if (statistics.count == 0) {
        return QStringLiteral("没有图像");
    }
    // The mean and the deviation get two decimals, so 127.5 reads 127.50.
    return QStringLiteral("像素数 %1    最小值 %2    最大值 %3    平均值 %4    标准差 %5")
        .arg(statistics.count)
        .arg(statistics.minimum)
        .arg(statistics.maximum)
        .arg(statistics.mean, 0, 'f', 2)
        .arg(statistics.deviation, 0, 'f', 2);
}

}  // namespace

HistogramWindow::HistogramWindow(QSlider* threshold, std::function<const Image&(int view)> image,
                                 QWidget* parent)
    : ToolWindow(QStringLiteral("直方图"), Side::Right, parent),
      threshold_(threshold),
      image_(std::move(image)) {
    auto* layout = new QVBoxLayout(this);
    const QString titles[] = {QStringLiteral("待处理图像"), QStringLiteral("处理后图像")};
    const QString names[] = {QStringLiteral("SourceHistogram"), QStringLiteral("ResultHistogram")};
    for (int view = 0; view < 2; ++view) {
        auto* title = new QLabel(titles[view], this);
        plots_[view] = new HistogramPlot(view == 0, this);
        plots_[view]->setObjectName(names[view]);
        plots_[view]->setAccessibleName(titles[view] + QStringLiteral("的灰度直方图"));
        statistics_[view] = new QLabel(this);
        statistics_[view]->setObjectName(names[view] + QStringLiteral("Statistics"));
        statistics_[view]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statistics_[view]->setText(statisticsText({}));
        layout->addWidget(title);
        layout->addWidget(plots_[view]);
        layout->addWidget(statistics_[view]);
    }
    // The connection below reports changes only, so the marker takes the slider's present value
    // here.
    plots_[0]->setMarker(threshold_->value());
    plots_[0]->setToolTip(QStringLiteral("单击、拖动或用方向键选择二值化阀值"));
    plots_[0]->setAccessibleDescription(plots_[0]->toolTip());
    // The click does not set the marker itself: the slider first limits the level to its range,
    // then valueChanged brings the accepted value back.
    connect(plots_[0], &HistogramPlot::levelChosen, threshold_, &QSlider::setValue);
    connect(threshold_, &QSlider::valueChanged, plots_[0],
            [this](int value) { plots_[0]->setMarker(value); });

    auto* controls = new QHBoxLayout;
    logarithmic_ = new QCheckBox(QStringLiteral("对数刻度(&L)"), this);
    logarithmic_->setObjectName(QStringLiteral("LogarithmicScale"));
    otsu_ = new QPushButton(QStringLiteral("自动阈值(&A)"), this);
    otsu_->setObjectName(QStringLiteral("AutoThreshold"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise press this one and
    // change the threshold.
    otsu_->setAutoDefault(false);
    otsu_->setAccessibleDescription(
        QStringLiteral("用 Otsu 法由待处理图像的直方图求阈值，设到阈值滑块上"));
    controls->addWidget(logarithmic_);
    controls->addStretch();
    controls->addWidget(otsu_);
    layout->addLayout(controls);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("ThresholdMessage"));
    message_->setWordWrap(true);
    // Room for two lines from the start, so that a message does not resize the window.
    message_->setMinimumHeight(2 * message_->fontMetrics().lineSpacing());
    layout->addWidget(message_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(logarithmic_, &QCheckBox::toggled, this, &HistogramWindow::setScale);
    connect(otsu_, &QPushButton::clicked, this, &HistogramWindow::autoThreshold);
    setTabOrder(plots_[0], logarithmic_);
    setTabOrder(logarithmic_, otsu_);
}

void HistogramWindow::imageChanged(int view) {
    stale_[view] = true;
    if (view == 0) {
        message_->clear();
    }
    // A hidden window leaves the flag set, so several changes in a row cost one count at the next
    // showing.
    if (isVisible()) {
        refresh(view);
    }
}

void HistogramWindow::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Catches up on changes made while hidden; a view that is not stale returns at once.
    refresh(0);
    refresh(1);
}

void HistogramWindow::refresh(int view) {
    if (!stale_[view]) {
        return;
    }
    histograms_[view] = grayHistogram(image_(view));
    stale_[view] = false;
    plots_[view]->setHistogram(histograms_[view]);
    statistics_[view]->setText(statisticsText(grayStatistics(histograms_[view])));
}

void HistogramWindow::setScale(bool logarithmic) {
    for (HistogramPlot* plot : plots_) {
        plot->setLogarithmic(logarithmic);
    }
}

void HistogramWindow::autoThreshold() {
    // The window may be hidden with its count outstanding, and the threshold must come from the
    // present image.
    refresh(0);
    const std::optional<int> otsu = otsuThreshold(histograms_[0]);
    if (!otsu) {
        // The statistics tell the two failures apart: a count of 0 is no image, otherwise the
        // minimum is the one value all pixels share.
        const GrayStatistics statistics = grayStatistics(histograms_[0]);
        message_->setText(
            statistics.count == 0
                ? QStringLiteral("没有图像，无法求自动阈值。")
                : QStringLiteral("所有像素的灰度值都是 %1，没有阈值能把它们分成黑白两类，"
                                 "阈值保持不变。")
                      .arg(statistics.minimum));
        return;
    }
    message_->setText(QStringLiteral("自动阈值（Otsu）：%1").arg(*otsu));
    // The marker follows through valueChanged; a value equal to the present one emits nothing.
    threshold_->setValue(*otsu);
}

}  // namespace lumivex
