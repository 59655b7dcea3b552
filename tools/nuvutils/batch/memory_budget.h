// The memory that the conversions in flight may take together, one total for
// the whole batch however many jobs it runs: a conversion waits until its
// estimate (a stream's bytes among it) fits beside the others', and one that
// does not fit even alone runs alone.
#ifndef NUVUTILS_TOOL_MEMORY_BUDGET_H
#define NUVUTILS_TOOL_MEMORY_BUDGET_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tool {

class MemoryBudget {
public:
    explicit MemoryBudget(int64_t bytes) : capacity_(bytes) {}

    void Acquire(int64_t bytes);
    void Release(int64_t bytes);

    // What the system has available (MemAvailable), within the address-space
    // limit, less a headroom for everything that is not estimated (a quarter
    // of it, at least 256 MiB); at least 64 MiB.
    static int64_t BatchTotal();

private:
    int64_t capacity_;
    int64_t used_ = 0;
    std::mutex lock_;
    std::condition_variable released_;
};

// Holds an estimate for as long as it lives.
class BudgetShare {
public:
    BudgetShare(MemoryBudget *budget, int64_t bytes) : budget_(budget), bytes_(bytes) { budget_->Acquire(bytes_); }
    ~BudgetShare() { budget_->Release(bytes_); }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;

private:
    MemoryBudget *budget_;
    int64_t bytes_;
};

}  // namespace tool

#endif
