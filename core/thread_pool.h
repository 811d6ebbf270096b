#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lumivex {

// Worker threads that stay for the life of the pool and take part in the runs of any thread.
// A run hands out its tasks one at a time to its caller and to idle workers alike, so several
// threads may run at once without waiting for each other's tasks, and a pool without workers
// still runs everything, on the caller.
class ThreadPool {
  public:
    ThreadPool() = default;
    // Lets the workers finish what they have taken and joins them.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts workers until there are `count`; one the system refuses to start is left out, so
    // there may be fewer. Throws std::bad_alloc when memory for them runs out. Workers run
    // with every signal blocked, so that signals go to the program's own threads.
    void reserveWorkers(int count);
    int workers() const;

    // Calls task(i) for every i from 0 to count - 1 and returns when every call has returned,
    // rethrowing then the first exception a call threw. Takes no memory.
    template <class Task>
    void run(int count, Task& task) {
        runErased(count, &ThreadPool::call<Task>, &task);
    }

  private:
    // One run: its tasks, handed out in order, and how many have returned. The caller's stack
    // holds it, and the queue links it until its last task is handed out.
    struct Work {
        void (*call)(void*, int) = nullptr;
        void* task = nullptr;
        int count = 0;
        int next = 0;
        int finished = 0;
        std::exception_ptr failure;
        Work* later = nullptr;
    };

    template <class Task>
    static void call(void* task, int index) {
        (*static_cast<Task*>(task))(index);
    }

    void runErased(int count, void (*call)(void*, int), void* task);
    // Hands out the next task of `work`, a queued run; the lock is held.
    int takeTask(Work& work);
    // Runs one task with the lock released, and counts it as returned.
    void runTask(std::unique_lock<std::mutex>& lock, Work& work, int index);
    void workerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // a run is queued, or the pool stops
    std::condition_variable finished_;  // some run's last task has returned
    Work* first_ = nullptr;
    Work* last_ = nullptr;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lumivex
