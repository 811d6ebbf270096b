#include "codec/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace lumivex {

namespace {

// Never destroyed, as a signal may come while the process exits.
std::mutex& tableMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::string>& table() {
    static auto* names = new std::vector<std::string>;
    return *names;
}

std::atomic<unsigned> stopOrdinal{0};
std::atomic<unsigned> madeSinceStop{0};

void stopIfAsked() {
    const unsigned ordinal = stopOrdinal.load();
    if (ordinal != 0 && ++madeSinceStop == ordinal) {
        std::raise(SIGSTOP);
        for (;;) {
            pause();
        }
    }
}

sigset_t terminatingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

[[noreturn]] void dieBy(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the default action did not end the process
}

}  // namespace

int createTemporaryFile(const std::string& path, mode_t mode) {
    int fd = -1;
    {
        // Made under the lock, so that removeTemporaryFiles() sees every file that exists.
        const std::lock_guard lock(tableMutex());
        table().push_back(path);
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            const int reason = errno;
            table().pop_back();
            errno = reason;
            return -1;
        }
    }
    stopIfAsked();
    return fd;
}

void forgetTemporaryFile(const std::string& path) {
    const std::lock_guard lock(tableMutex());
    std::vector<std::string>& names = table();
    if (const auto at = std::find(names.begin(), names.end(), path); at != names.end()) {
        names.erase(at);
    }
}

void removeTemporaryFiles() {
    // Never unlocked: whoever makes a temporary file now waits until the process ends.
    tableMutex().lock();
    for (const std::string& name : table()) {
        unlink(name.c_str());
    }
    table().clear();
}

void handleTerminatingSignals(std::function<void(int)> lastWords) {
    const sigset_t signals = terminatingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        std::thread([signals, lastWords = std::move(lastWords)] {
            int signal = 0;
            while (sigwait(&signals, &signal) != 0) {
            }
            if (lastWords) {
                lastWords(signal);
            }
            removeTemporaryFiles();
            dieBy(signal);
        }).detach();
    } catch (const std::system_error&) {
        // Without the thread the signals keep their default action.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

void stopAtTemporaryFile(unsigned ordinal) {
    madeSinceStop = 0;
    stopOrdinal = ordinal;
}

}  // namespace lumivex
