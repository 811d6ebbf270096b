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

// The running batch's last words. Never destroyed, as a signal may come while the process exits.
struct Report {
    std::mutex mutex;
    std::function<void(int)> lastWords;
};
Report& report() {
    static auto* running = new Report;
    return *running;
}

// Tests stop the tool once it has made its n-th temporary file, to interrupt a write half way.
constexpr const char* kStopAtTemporaryFile = "LUMIVEX_TEST_STOP_AT_TEMPORARY_FILE";

}  // namespace

void endOnTerminatingSignals() {
    handleTerminatingSignals([](int signal) {
        ending = true;
        {
            const std::lock_guard lock(report().mutex);
            if (report().lastWords) {
                report().lastWords(signal);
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
    const std::lock_guard lock(report().mutex);
    report().lastWords = std::move(lastWords);
}

InterruptionReport::~InterruptionReport() {
    const std::lock_guard lock(report().mutex);
    report().lastWords = nullptr;
}

}  // namespace lumivex::cli
