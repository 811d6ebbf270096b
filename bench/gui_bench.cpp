// One step of the threshold slider in the main window, offscreen: the threshold cycle on a
// 4000 x 3000 image and the repaint of the right view, which draws the part in sight, at the
// zoom factors 1, 32 and 1/16.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QSlider>
#include <cstdlib>

#include "app/VistrelMainUnit.h"
#include "bench/bench_images.h"

namespace lumivex::bench {

namespace {

// `level`: the zoom factor is 2^level, reached by the View menu's commands.
void thresholdStep(benchmark::State& state, int level) {
    TVistrelForm form;
    form.show();
    workbench->SourceBitmap = randomPicture(false);
    form.InitialImages();
    auto* slider = form.findChild<QSlider*>(QStringLiteral("TwoValueTrackBar"));
    auto* view = form.findChild<QWidget*>(QStringLiteral("PaintBox2"));
    auto* zoom =
        form.findChild<QAction*>(level > 0 ? QStringLiteral("ZoomIn") : QStringLiteral("ZoomOut"));
    if (slider == nullptr || view == nullptr || zoom == nullptr) {
        state.SkipWithError("the main window has no TwoValueTrackBar, PaintBox2 or zoom");
        return;
    }
    for (int step = 0; step < std::abs(level); ++step) {
        zoom->trigger();
    }
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Between 1 and 254, so that every step changes the value and runs the command.
        slider->setValue(1 + step++ % 254);
        view->repaint();
    }
    state.counters["view_width"] = view->visibleRegion().boundingRect().width();
    state.counters["view_height"] = view->visibleRegion().boundingRect().height();
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("gui/threshold_step", thresholdStep, 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("gui/threshold_step_zoom_32", thresholdStep, 5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("gui/threshold_step_zoom_1/16", thresholdStep, -4)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
