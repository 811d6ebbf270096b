#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "bench/summary_reporter.h"

int main(int argc, char** argv) {
    // Both sides run on one thread.
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    lumivex::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
