#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace lumivex::cli {

// What a batch tells standard error, from any worker: one line per failure (and per picture
// done, when asked) and, when standard error is a terminal, one progress line rewritten in
// place (files done of total, pictures a second, time left), which those lines or the summary
// replace.
class Progress {
  public:
    Progress(std::size_t total, bool terminal);

    void failed(const std::string& line);
    // A failure line for a file already counted as done (its output could not be put in place).
    void failedLater(const std::string& line);
    // A picture done; `line`, when given, is told on its own line (for --verbose).
    void succeeded(const std::string& line = {});

    // Ends the progress line; then prints `summary` when `always`, or on a terminal. What
    // workers report afterwards, while a signal ends the batch, is not shown.
    void finish(const std::string& summary, bool always);

  private:
    void advance();
    void draw();
    void printLine(const std::string& line);
    void clearLine();

    std::mutex mutex_;
    const std::size_t total_;
    const bool terminal_;
    std::size_t done_ = 0;
    bool finished_ = false;
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace lumivex::cli
