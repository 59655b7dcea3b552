/*
 * Counts bytes in use under a mutex and makes a caller wait on a condition variable until its
 * share fits; a release must give back the same number that was acquired.
 */
#include "batch/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace tool {

void MemoryBudget::Acquire(int64_t bytes) {
    std::unique_lock<std::mutex> guard(lock_);
    // With a capacity of 100 and 60 in use, 40 passes and 41 waits. An idle budget lets even 500
    // through, which would otherwise wait forever.
    released_.wait(guard, [&] { return used_ == 0 || used_ + bytes <= capacity_; });
    used_ += bytes;
}

void MemoryBudget::Release(int64_t bytes) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        used_ -= bytes;
    }
    // Waiters ask for different amounts, so all of them must test again.
    released_.notify_all();
}

int64_t MemoryBudget::BatchTotal() {
    constexpr int64_t kLeastHeadroom = int64_t{256} << 20;
    constexpr int64_t kLeastTotal = int64_t{64} << 20;
    int64_t available = INT64_MAX;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            available = kilobytes * 1024;
            break;
        }
        meminfo.ignore(INT32_MAX, '\n');
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        available = std::min<int64_t>(available, static_cast<int64_t>(limit.rlim_cur));
    }
    if (available == INT64_MAX) {
        available = int64_t{4} << 30;
    }
    // 8 GiB available gives 6 GiB; 300 MiB would leave 44 MiB and is raised to 64 MiB.
    return std::max(kLeastTotal, available - std::max(kLeastHeadroom, available / 4));
}

}  // namespace tool
