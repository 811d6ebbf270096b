#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace lumivex::bench {

// The console table, then one line per command comparing the medians:
//   <command> ratio-to-opencv R ratio-to-memcpy M
// then each command on eight threads, on both sizes, against OpenCV on eight and an eight-band
// copy:
//   <command> <size> 8 threads T ms ratio-to-opencv R ratio-to-memcpy M
// then the loads against their floors and the medians of the saves and the slider step:
//   jpeg_load ratio-to-libjpeg R
//   bmp_load  ratio-to-memcpy M ratio-to-fresh-memcpy F
//   file/bmp_save T ms, ...
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    // Real time per iteration by benchmark name; medians where repetitions give them.
    std::map<std::string, double> times_;
    std::map<std::string, bool> fromMedian_;
};

}  // namespace lumivex::bench
