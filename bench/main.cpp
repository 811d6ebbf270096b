#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#if defined(LUMIVEX_BENCH_GUI)
#include <QApplication>
#include <QString>
#include <cstdio>
#endif

#include "bench/summary_reporter.h"

#if defined(LUMIVEX_BENCH_GUI)
namespace {

// The offscreen platform notes every window it cannot size by hints; the table has no room for
// that.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(QStringLiteral("propagateSizeHints"))) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace
#endif

int main(int argc, char** argv) {
    // Both sides run on one thread.
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
#if defined(LUMIVEX_BENCH_GUI)
    // The window benchmark draws offscreen, with no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qInstallMessageHandler(quietMessages);
    QApplication application(argc, argv);
#endif
    lumivex::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
