// The memory that the conversions in flight may take together: a conversion
// waits until its estimate fits beside the others', and one that does not fit
// even alone runs alone.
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

    // Half of what the system has available and the address-space limit
    // allows, the other half left to everything that is not estimated.
    static int64_t ForThisProcess();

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
