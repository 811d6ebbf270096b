#include "cli/interruption.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "codec/temporary_files.h"

namespace lumivex::cli {

namespace {

constexpr int kSignalExitBase = 128;

std::atomic<bool> ending{false};
std::mutex reportMutex;
std::function<void(int)> report;

// Tests stop the tool once it has made its n-th temporary file, to interrupt a write half way.
constexpr const char* kStopAtTemporaryFile = "LUMIVEX_TEST_STOP_AT_TEMPORARY_FILE";

}  // namespace

void endOnTerminatingSignals() {
    handleTerminatingSignals([](int signal) {
        ending = true;
        {
            const std::lock_guard lock(reportMutex);
            if (report) {
                report(signal);
            }
        }
        removeTemporaryFiles();
        std::_Exit(kSignalExitBase + signal);
    });
    if (const char* ordinal = std::getenv(kStopAtTemporaryFile)) {
        stopAtTemporaryFile(static_cast<unsigned>(std::strtoul(ordinal, nullptr, 10)));
    }
}

int unlessEnding(int status) {
    if (ending) {
        for (;;) {
            pause();  // the signals are blocked here; their thread ends the process
        }
    }
    return status;
}

InterruptionReport::InterruptionReport(std::function<void(int)> lastWords) {
    const std::lock_guard lock(reportMutex);
    report = std::move(lastWords);
}

InterruptionReport::~InterruptionReport() {
    const std::lock_guard lock(reportMutex);
    report = nullptr;
}

}  // namespace lumivex::cli
