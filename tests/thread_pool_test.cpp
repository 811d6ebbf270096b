/*
 * Tests the pool that spreads numbered tasks over worker threads, and the splitting of picture
 * rows into bands for it. The pool tests count or sum inside the tasks and read the totals
 * straight after run(), so a run that returned early, lost a task or repeated one would show. The
 * band test changes thread settings shared with other code and puts them back.
 */
#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/bands.h"

namespace lumivex {
namespace {

// Each task of a run once, whatever the workers: none, fewer than the tasks, more.
TEST(ThreadPoolTest, EveryTaskRunsOnceAndTheRunWaitsForAll) {
    // With 0 workers the calling thread has to do the work itself; a count of 0 must return
    // without calling the task.
    for (int workers : {0, 2, 7}) {
        ThreadPool pool;
        pool.reserveWorkers(workers);
        EXPECT_EQ(pool.workers(), workers);
        for (int count : {0, 1, 3, 8, 40}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            auto task = [&](int index) { ++runs[static_cast<std::size_t>(index)]; };
            pool.run(count, task);
            for (int index = 0; index < count; ++index) {
                // Nothing waits between run() and this read, so a task still going would be seen
                // as a missing count.
                EXPECT_EQ(runs[static_cast<std::size_t>(index)], 1)
                    << "task " << index << " of " << count << ", " << workers << " workers";
            }
        }
    }
}

// A task that throws: every other task still runs and has returned when the run rethrows.
TEST(ThreadPoolTest, AFailedTaskIsRethrownOnceEveryTaskHasReturned) {
    ThreadPool pool;
    pool.reserveWorkers(3);
    std::atomic<int> returned{0};
    auto task = [&](int index) {
        // Task 0 fails at once while the others sleep, so rethrowing early would leave the count
        // below 4. The increment precedes the throw, so the failing task is counted too.
        std::this_thread::sleep_for(std::chrono::milliseconds(index == 0 ? 0 : 20));
        ++returned;
        if (index == 0) {
            throw std::runtime_error("band 0");
        }
    };
    EXPECT_THROW(pool.run(4, task), std::runtime_error);
    EXPECT_EQ(returned, 4);
}

// Threads that run side by side, as the workers of a batch do, each get all their own tasks.
TEST(ThreadPoolTest, RunsOfSeveralThreadsAtOnceKeepTheirOwnTasks) {
    ThreadPool pool;
    pool.reserveWorkers(3);
    std::vector<std::thread> callers;
    // One slot per thread, sized before any thread starts and read after the joins, so plain ints
    // are enough.
    std::vector<int> sums(6, 0);
    for (std::size_t caller = 0; caller < sums.size(); ++caller) {
        // The index is captured by value because the loop changes it while the threads run.
        callers.emplace_back([&, caller] {
            for (int round = 0; round < 200; ++round) {
                std::atomic<int> sum{0};
                auto task = [&](int index) { sum += index + 1; };
                pool.run(5, task);
                sums[caller] += sum;
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (int sum : sums) {
        // Each round adds 1 + 2 + 3 + 4 + 5 = 15, so a task delivered to the wrong caller would
        // upset two sums.
        EXPECT_EQ(sum, 200 * 15);
    }
}

TEST(BandsTest, BandsCoverTheRowsInOrderAndSmallPicturesStayWhole) {
    useCommandThreads(3);
    // 1000 rows could feed three threads, but 3,000,000 bytes are too few to be split.
    const Bands small = bandsFor(1, 1000, 1000 * 3000);
    EXPECT_EQ(small.count, 1);
    const Bands large = bandsFor(1, 7, std::size_t{100} << 20);
    EXPECT_EQ(large.count, 3);
    EXPECT_EQ(large.begin(0), 1);
    // The end is exclusive: seven rows from row 1 are rows 1 to 7.
    EXPECT_EQ(large.end(2), 8);
    for (int band = 0; band < large.count; ++band) {
        EXPECT_LT(large.begin(band), large.end(band));
    }
    // The setting for this thread overrides the general 3 until nullopt lifts it again.
    useCommandThreadsOnThisThread(1);
    EXPECT_EQ(bandsFor(1, 7, std::size_t{100} << 20).count, 1);
    useCommandThreadsOnThisThread(std::nullopt);
    // Two rows give at most two bands, even with three threads allowed.
    EXPECT_EQ(bandsFor(0, 2, std::size_t{100} << 20).count, 2);
    useCommandThreads(std::nullopt);
}

}  // namespace
}  // namespace lumivex
