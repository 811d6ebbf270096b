// The gray histogram of the 4000 x 3000 picture, to set beside the gray command (lumivex/gray),
// which computes the same gray values and writes them as a new image.

#include <benchmark/benchmark.h>

#include "bench/bench_images.h"
#include "core/gray_histogram.h"

namespace lumivex::bench {

namespace {

void grayHistogramOfPicture(benchmark::State& state) {
    const Image picture = randomPicture(false);
    for (auto _ : state) {
        GrayHistogram histogram = grayHistogram(picture);
        benchmark::DoNotOptimize(histogram);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("lumivex/gray_histogram", grayHistogramOfPicture)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace lumivex::bench
