#pragma once

#include <cstddef>
#include <optional>

#include "core/thread_pool.h"

namespace lumivex {

// How the commands split an image's rows into bands, one a thread, and the threads they use.

// The threads a command may use: as set for the calling thread, else as set for the process,
// else availableProcessors().
int commandThreads();

// Sets the threads of every command (std::nullopt: availableProcessors() again).
void useCommandThreads(std::optional<int> threads);

// Sets them for the commands that the calling thread runs alone, over the setting of the
// process: a batch worker that shares the processors with other workers.
void useCommandThreadsOnThisThread(std::optional<int> threads);

// Sets the fewest bytes of result that a band is given (std::nullopt: the default of a few
// megabytes, so that small pictures stay on one thread); a test makes small pictures split.
void useBandBytes(std::optional<std::size_t> bytes);

// The pool that the commands' bands run on.
ThreadPool& commandThreadPool();

// Rows first to first + rows - 1 split into `count` bands of nearly equal height, in order.
struct Bands {
    int first;
    int rows;
    int count;

    int begin(int band) const {
        return first + static_cast<int>(static_cast<long long>(rows) * band / count);
    }
    int end(int band) const { return begin(band + 1); }
};

// The bands for a command that writes `resultBytes` bytes into those rows: one per thread, with
// at least the band bytes each and at least one row. Starts the pool's workers the bands need,
// so that all that can fail is done before a band runs.
Bands bandsFor(int first, int rows, std::size_t resultBytes);

// Calls band(index, begin, end) for every band, on the pool, and returns when all have returned.
template <class Band>
void runBands(const Bands& bands, const Band& band) {
    if (bands.count == 1) {
        band(0, bands.first, bands.first + bands.rows);
        return;
    }
    auto task = [&](int index) { band(index, bands.begin(index), bands.end(index)); };
    commandThreadPool().run(bands.count, task);
}

}  // namespace lumivex
