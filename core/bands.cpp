#include "core/bands.h"

#include <algorithm>
#include <atomic>

#include "core/processors.h"

namespace lumivex {

namespace {

// A band of a few megabytes outlasts by far the wake-up of a worker, tens of microseconds.
constexpr std::size_t kBandBytes = std::size_t{2} << 20;

// 0 where nothing is set.
std::atomic<int> processThreads{0};
thread_local int threadThreads = 0;
std::atomic<std::size_t> bandBytes{0};

}  // namespace

int commandThreads() {
    if (threadThreads > 0) {
        return threadThreads;
    }
    const int threads = processThreads.load(std::memory_order_relaxed);
    return threads > 0 ? threads : availableProcessors();
}

void useCommandThreads(std::optional<int> threads) {
    processThreads.store(threads ? std::max(1, *threads) : 0, std::memory_order_relaxed);
}

void useCommandThreadsOnThisThread(std::optional<int> threads) {
    threadThreads = threads ? std::max(1, *threads) : 0;
}

void useBandBytes(std::optional<std::size_t> bytes) {
    bandBytes.store(bytes ? std::max<std::size_t>(1, *bytes) : 0, std::memory_order_relaxed);
}

ThreadPool& commandThreadPool() {
    static ThreadPool pool;
    return pool;
}

Bands bandsFor(int first, int rows, std::size_t resultBytes) {
    const std::size_t chosen = bandBytes.load(std::memory_order_relaxed);
    const std::size_t bytesPerBand = chosen != 0 ? chosen : kBandBytes;
    const std::size_t bySize = std::max<std::size_t>(1, resultBytes / bytesPerBand);
    const int count = static_cast<int>(std::min({bySize, static_cast<std::size_t>(commandThreads()),
                                                 static_cast<std::size_t>(std::max(rows, 1))}));
    if (count > 1) {
        // Every processor's worth at once, so that threads running commands side by side find
        // workers for all their bands.
        commandThreadPool().reserveWorkers(std::max(count, availableProcessors()) - 1);
    }
    return {first, rows, count};
}

}  // namespace lumivex
