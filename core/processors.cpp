/*
 * Works out how many processors the process may use: the affinity count, capped by a cgroup CPU
 * quota if one can be read. The result is computed on the first call and kept, so later changes to
 * either limit go unseen.
 */
#include "core/processors.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace lumivex {

namespace {

int processorsOfAffinity() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Whole processors' worth of a quota of `quota` microseconds in each `period`, rounded up.
std::optional<int> processorsOfQuota(long long quota, long long period) {
    // cgroup v1 writes -1 for no limit.
    if (quota <= 0 || period <= 0) {
        return std::nullopt;
    }
    // 150000 in 100000 gives 249999 / 100000 = 2.
    return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

// cgroup v2 writes "max 100000" or "200000 100000" in cpu.max; v1 keeps the two numbers apart.
std::optional<int> processorsOfCgroupQuota() {
    // Once cpu.max opens, it alone decides: "max" or unreadable content means no quota, and the v1
    // files are not tried.
    if (std::ifstream max("/sys/fs/cgroup/cpu.max"); max) {
        std::string quota;
        long long period = 0;
        if (max >> quota >> period && quota != "max") {
            try {
                return processorsOfQuota(std::stoll(quota), period);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::ifstream quotaFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    std::ifstream periodFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    long long quota = 0;
    long long period = 0;
    if (quotaFile >> quota && periodFile >> period) {
        return processorsOfQuota(quota, period);
    }
    return std::nullopt;
}

}  // namespace

int availableProcessors() {
    static const int processors = [] {
        const int affinity = processorsOfAffinity();
        const std::optional<int> quota = processorsOfCgroupQuota();
        return quota ? std::min(affinity, *quota) : affinity;
    }();
    return processors;
}

}  // namespace lumivex
