/*
 * Counts a batch's finished files and writes its messages to standard error. Reports take the
 * mutex, print any line of their own, update the count where due and redraw the progress line;
 * once finish has run, they are dropped. The private helpers take no lock and rely on their caller
 * holding it.
 */
#include "cli/progress.h"

#include <cstdio>

namespace lumivex::cli {

Progress::Progress(std::size_t total, bool terminal)
    : total_(total), terminal_(terminal), start_(std::chrono::steady_clock::now()) {
    std::lock_guard lock(mutex_);
    draw();
}

void Progress::failed(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (finished_) {
        return;
    }
    printLine(line);
    ++done_;
    draw();
}

// Leaves done_ alone: counting the file twice could push done_ past total_ and wrap the unsigned
// subtraction in draw.
void Progress::failedLater(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (finished_) {
        return;
    }
    printLine(line);
    draw();
}

void Progress::printLine(const std::string& line) {
    clearLine();
    std::fprintf(stderr, "lumivex-cli: %s\n", line.c_str());
}

void Progress::succeeded(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (finished_) {
        return;
    }
    if (!line.empty()) {
        printLine(line);
    }
    ++done_;
    draw();
}

void Progress::finish(const std::string& summary, bool always) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    clearLine();
    if (!summary.empty() && (always || terminal_)) {
        std::fprintf(stderr, "lumivex-cli: %s\n", summary.c_str());
    }
    std::fflush(stderr);
}

void Progress::clearLine() {
    if (terminal_) {
        std::fputs("\r\x1b[K", stderr);
    }
}

void Progress::draw() {
    if (!terminal_) {
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\r%zu of %zu files done", done_, total_);
    // Without a finished file the rate would be zero and the division below meaningless.
    if (done_ != 0 && seconds > 0) {
        const double rate = static_cast<double>(done_) / seconds;
        // Adding 0.5 rounds to whole seconds: 30 of 100 files in 20 seconds give 1.5 a second, 70
        // / 1.5 = 46.7, shown as 0:47.
        const long left = static_cast<long>(static_cast<double>(total_ - done_) / rate + 0.5);
        std::fprintf(stderr, ", %.1f pictures a second, %ld:%02ld left", rate, left / 60,
                     left % 60);
    }
    std::fputs("\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace lumivex::cli
