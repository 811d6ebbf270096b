#pragma once

#include <functional>

namespace lumivex::cli {

// What SIGINT, SIGTERM and SIGHUP do to the tool: the running batch keeps its finished pictures
// and prints its summary so far, every temporary file is removed, and the exit status is 128
// plus the signal's number (130, 143, 129), as shells report a program a signal ended. Call
// first in main, before any thread starts.
void endOnTerminatingSignals();

// `status`, or never returns when a terminating signal is ending the process: main returns
// through it so that the exit status says the signal even when the work ended meanwhile.
int unlessEnding(int status);

// While one lives, a terminating signal calls `lastWords(signal)` first, from the thread that
// handles the signals; the batch's own threads go on meanwhile.
class InterruptionReport {
  public:
    explicit InterruptionReport(std::function<void(int)> lastWords);
    ~InterruptionReport();
    InterruptionReport(const InterruptionReport&) = delete;
    InterruptionReport& operator=(const InterruptionReport&) = delete;
};

}  // namespace lumivex::cli
