/*
 * Keeps one time for each benchmark as results come in and, once the run ends, prints how those
 * times compare. ReportRuns files the times in times_ under the benchmark's name; Finalize looks
 * names up there and prints quotients below the usual console output. The two meet only through
 * these name strings, so a benchmark registered under another name silently loses its line or
 * ratio here, just as one that was not run does.
 */
#include "bench/summary_reporter.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"

namespace lumivex::bench {

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string name = run.run_name.function_name;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Repetitions overwrite one another until a median arrives, and the flag then keeps a
        // later repetition from replacing it. Repetitions of 4, 5 and 9 leave 9, and a median of 5
        // after them leaves 5. Other aggregates, such as the mean, match neither branch.
        if (run.run_type == Run::RT_Iteration && !fromMedian_[name]) {
            times_[name] = run.GetAdjustedRealTime();
        } else if (median) {
            times_[name] = run.GetAdjustedRealTime();
            fromMedian_[name] = true;
        }
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    // Looked up with find, here and below, because operator[] would insert a zero for a benchmark
    // that did not run and the quotient would be meaningless.
    const auto floor = times_.find("memcpy");
    std::printf("\n");
    for (Command command : allCommands()) {
        const std::string name(commandName(command));
        const auto ours = times_.find("lumivex/" + name);
        const auto theirs = times_.find("opencv/" + name);
        if (ours == times_.end()) {
            continue;
        }
        std::printf("%-9s", name.c_str());
        if (theirs != times_.end()) {
            // Our 2 ms against 4 ms prints 0.50, so below 1 means faster. The map holds bare
            // numbers, so both benchmarks must report in the same time unit.
            std::printf(" ratio-to-opencv %.2f", ours->second / theirs->second);
        }
        if (floor != times_.end()) {
            std::printf(" ratio-to-memcpy %.2f", ours->second / floor->second);
        }
        std::printf("\n");
    }
    // The commands on eight threads against OpenCV on eight and a copy in eight bands.
    for (const char* size : {"4000x3000", "8000x6000"}) {
        // For the first size the key is "threads/memcpy/4000x3000/8", the same tail the commands'
        // keys get below.
        const auto copy = times_.find(std::string("threads/memcpy/") + size + "/8");
        for (Command command : allCommands()) {
            const std::string tail = std::string(commandName(command)) + "/" + size + "/8";
            const auto ours = times_.find("threads/lumivex/" + tail);
            const auto theirs = times_.find("threads/opencv/" + tail);
            if (ours == times_.end()) {
                continue;
            }
            std::printf("%-9s %s 8 threads %.2f ms", std::string(commandName(command)).c_str(),
                        size, ours->second);
            if (theirs != times_.end()) {
                std::printf(" ratio-to-opencv %.2f", ours->second / theirs->second);
            }
            if (copy != times_.end()) {
                std::printf(" ratio-to-memcpy %.2f", ours->second / copy->second);
            }
            std::printf("\n");
        }
    }
    // Prints nothing when our own time is missing, but leaves out only the single ratio when a
    // floor is. Nine is a minimum width: a longer label is printed whole and pushes its ratios to
    // the right.
    const auto ratio = [this](const char* label, const std::string& ours,
                              const std::vector<std::pair<const char*, std::string>>& floors) {
        const auto found = times_.find(ours);
        if (found == times_.end()) {
            return;
        }
        std::printf("%-9s", label);
        for (const auto& [name, floorName] : floors) {
            const auto floorTime = times_.find(floorName);
            if (floorTime != times_.end()) {
                std::printf(" %s %.2f", name, found->second / floorTime->second);
            }
        }
        std::printf("\n");
    };
    ratio("jpeg_load", "file/jpeg_load", {{"ratio-to-libjpeg", "file/libjpeg_floor"}});
    ratio("png_load", "file/png_load", {{"ratio-to-libspng", "file/libspng_floor"}});
    ratio("png_save", "file/png_save", {{"ratio-to-libspng", "file/libspng_encode"}});
    ratio("png_save/gray_edges", "file/png_save/gray_edges",
          {{"ratio-to-libspng-rgb", "file/libspng_encode/gray_edges_as_rgb"}});
    ratio("png_save/binary", "file/png_save/binary",
          {{"ratio-to-libspng-rgb", "file/libspng_encode/binary_as_rgb"}});
    ratio("tiff_load", "file/tiff_load", {{"ratio-to-libtiff", "file/libtiff_floor"}});
    ratio("tiff_save", "file/tiff_save", {{"ratio-to-libtiff", "file/libtiff_encode"}});
    ratio("bmp_load", "file/bmp_load",
          {{"ratio-to-memcpy", "memcpy"}, {"ratio-to-fresh-memcpy", "memcpy_fresh"}});
    ratio("histogram", "lumivex/gray_histogram", {{"ratio-to-gray", "lumivex/gray"}});
    ratio("step_32x", "gui/threshold_step_zoom_32", {{"ratio-to-1x", "gui/threshold_step"}});
    ratio("step_1/16", "gui/threshold_step_zoom_1/16", {{"ratio-to-1x", "gui/threshold_step"}});
    // Plain times with no floor to divide by. The "ms" is fixed text, so these benchmarks must be
    // registered in milliseconds.
    for (const char* name : {"file/bmp_save", "file/jpeg_save", "gui/threshold_step",
                             "gui/threshold_step_zoom_32", "gui/threshold_step_zoom_1/16"}) {
        const auto found = times_.find(name);
        if (found != times_.end()) {
            std::printf("%s %.2f ms\n", name, found->second);
        }
    }
    std::fflush(stdout);
}

}  // namespace lumivex::bench
