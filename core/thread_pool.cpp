#include "core/thread_pool.h"

#include <algorithm>
#include <system_error>

#if defined(__unix__)
#include <pthread.h>
#include <csignal>
#endif

namespace lumivex {

namespace {

// Blocks every signal in the calling thread while it lives, so that the threads it starts
// inherit a full mask; then restores the thread's own.
class SignalsBlocked {
  public:
    SignalsBlocked() {
#if defined(__unix__)
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
#endif
    }
    ~SignalsBlocked() {
#if defined(__unix__)
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
#endif
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
#if defined(__unix__)
    sigset_t previous_;
#endif
};

}  // namespace

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void ThreadPool::reserveWorkers(int count) {
    const std::lock_guard lock(mutex_);
    if (static_cast<int>(threads_.size()) >= count) {
        return;
    }
    threads_.reserve(static_cast<std::size_t>(count));
    const SignalsBlocked blocked;
    while (static_cast<int>(threads_.size()) < count) {
        try {
            threads_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            return;  // the system has no more threads to give; run with those there are
        }
    }
}

int ThreadPool::workers() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(threads_.size());
}

int ThreadPool::takeTask(Work& work) {
    const int index = work.next++;
    if (work.next == work.count) {
        // Its last task is out: off the queue, where it is usually first.
        Work* before = nullptr;
        for (Work* queued = first_; queued != &work; queued = queued->later) {
            before = queued;
        }
        (before != nullptr ? before->later : first_) = work.later;
        if (last_ == &work) {
            last_ = before;
        }
    }
    return index;
}

void ThreadPool::runTask(std::unique_lock<std::mutex>& lock, Work& work, int index) {
    lock.unlock();
    std::exception_ptr failure;
    try {
        work.call(work.task, index);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure && !work.failure) {
        work.failure = failure;
    }
    if (++work.finished == work.count) {
        // Under the lock: the run's caller may free `work` as soon as it sees the count.
        finished_.notify_all();
    }
}

void ThreadPool::runErased(int count, void (*call)(void*, int), void* task) {
    if (count <= 0) {
        return;
    }
    Work work;
    work.call = call;
    work.task = task;
    work.count = count;
    std::unique_lock lock(mutex_);
    if (count > 1 && !threads_.empty()) {
        if (last_ != nullptr) {
            last_->later = &work;
        } else {
            first_ = &work;
        }
        last_ = &work;
        for (int helpers = std::min<int>(count - 1, static_cast<int>(threads_.size())); helpers > 0;
             --helpers) {
            wake_.notify_one();
        }
    } else {
        work.next = count;  // not queued: the caller runs every task
        for (int index = 0; index < count; ++index) {
            runTask(lock, work, index);
        }
    }
    // The caller takes its own run's tasks while any are left, then waits for the workers'.
    while (work.next < work.count) {
        runTask(lock, work, takeTask(work));
    }
    finished_.wait(lock, [&] { return work.finished == work.count; });
    if (work.failure) {
        std::rethrow_exception(work.failure);
    }
}

void ThreadPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || first_ != nullptr; });
        if (first_ == nullptr) {
            return;  // stopping, and nothing left to hand out
        }
        Work& work = *first_;
        runTask(lock, work, takeTask(work));
    }
}

}  // namespace lumivex
