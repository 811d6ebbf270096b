// One step of the threshold slider in the main window, offscreen: the threshold cycle on a
// 4000 x 3000 image and the repaint of the right view, which draws the part in sight.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

#include "app/VistrelMainUnit.h"
#include "bench/bench_images.h"

namespace lumivex::bench {

namespace {

void thresholdStep(benchmark::State& state) {
    TVistrelForm form;
    form.show();
    workbench->SourceBitmap = randomPicture(false);
    form.InitialImages();
    auto* slider = form.findChild<QSlider*>(QStringLiteral("TwoValueTrackBar"));
    auto* view = form.findChild<QWidget*>(QStringLiteral("PaintBox2"));
    if (slider == nullptr || view == nullptr) {
        state.SkipWithError("the main window has no TwoValueTrackBar or PaintBox2");
        return;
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
    benchmark::RegisterBenchmark("gui/threshold_step", thresholdStep)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
