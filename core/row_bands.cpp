#include "core/row_bands.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace lumivex {

namespace {

// A band for a thread of its own has at least this many pixels.
constexpr std::size_t kPixelsPerBand = std::size_t{1} << 20;
constexpr std::size_t kMostBands = 8;

// The processors this thread may run on: fewer than the machine has under taskset, for one.
std::size_t usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t bandCount(int rows, std::size_t rowPixels) {
    if (rows <= 0) {
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(rows) * rowPixels;
    const std::size_t most =
        std::min({usableProcessors(), kMostBands, static_cast<std::size_t>(rows)});
    return std::clamp<std::size_t>(pixels / kPixelsPerBand, 1, most);
}

void forEachRowBand(int rows, std::size_t bands,
                    const std::function<void(int top, int bottom, std::size_t band)>& work) {
    const auto run = [&](std::size_t k) {
        work(static_cast<int>(static_cast<std::size_t>(rows) * k / bands),
             static_cast<int>(static_cast<std::size_t>(rows) * (k + 1) / bands), k);
    };
    std::vector<std::thread> workers;
    std::size_t started = 1;  // band 0 is this thread's
    try {
        workers.reserve(bands > 0 ? bands - 1 : 0);
        for (; started < bands; ++started) {
            workers.emplace_back(run, started);
        }
    } catch (const std::exception&) {
        // Without more threads, this one runs the bands left.
    }
    for (std::size_t k = started; k < bands; ++k) {
        run(k);
    }
    if (bands > 0) {
        run(0);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace lumivex
