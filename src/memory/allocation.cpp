/*
 * Wraps malloc and free with a live-block count and a countdown that can make chosen allocations
 * fail. Each allocation consults the countdown first, so a planned failure never reaches malloc.
 * The state is shared by all threads through relaxed atomics, which order no other memory.
 */
#include "memory/allocation.h"

#include <atomic>
#include <cstdlib>

namespace nuv {

namespace {
// Negative means no failure is planned; with 2, two requests pass and the third fails.
std::atomic<long> g_successesBeforeFailure{-1};
std::atomic<bool> g_failAfterPlannedFailure{false};
std::atomic<long> g_liveBlocks{0};
std::atomic<long> g_plannedFailures{0};

bool PlannedFailureDue() {
    long left = g_successesBeforeFailure.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            if (!g_failAfterPlannedFailure.load(std::memory_order_relaxed)) {
                g_successesBeforeFailure.store(-1, std::memory_order_relaxed);
            }
            return true;
        }
        // A failed exchange reloads left, so the loop judges the new count again and no decrement
        // is lost.
        if (g_successesBeforeFailure.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return false;
        }
    }
    return false;
}
}  // namespace

void *AllocateBytes(std::size_t size) {
    if (PlannedFailureDue()) {
        g_plannedFailures.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // malloc(0) may return null, which callers would take for exhausted memory.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void ReleaseBytes(void *block) {
    if (block != nullptr) {
        g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
        std::free(block);
    }
}

void PlanAllocationFailure(long successes, bool failAll) {
    g_failAfterPlannedFailure.store(failAll, std::memory_order_relaxed);
    g_successesBeforeFailure.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}

long LiveAllocationCount() { return g_liveBlocks.load(std::memory_order_relaxed); }

long PlannedFailuresHappened() { return g_plannedFailures.load(std::memory_order_relaxed); }

}  // namespace nuv
