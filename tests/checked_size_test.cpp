/*
 * Tests the limit-checked 64-bit arithmetic and the allocator's planned failures. The plan and the
 * live block count outlast a single call, so the allocation test compares with the count it
 * started from and cancels its plan before it releases its blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "memory/allocation.h"
#include "format/checked_size.h"

namespace {

TEST(CheckedSize, RefusesBeforeOverflowOrLimit) {
    struct Case {
        int64_t a, b, limit;
        bool multiplies, adds;
    };
    // 46341 x 46341 is 2147488281, just above INT32_MAX, while the sum 92682 fits. A negative
    // operand is refused even where the result would lie below the limit.
    const Case cases[] = {
        {0, INT64_MAX, INT64_MAX, true, true},   {65535, 65535, INT64_MAX, true, true},
        {INT64_MAX, 2, INT64_MAX, false, false}, {INT64_MAX / 2, 2, INT64_MAX, true, true},
        {INT32_MAX, 1, INT32_MAX, true, false},  {1, 0, 0, true, false},
        {46341, 46341, INT32_MAX, false, true},  {-1, 1, INT64_MAX, false, false},
        {1, -1, INT64_MAX, false, false},
    };
    for (const Case &c : cases) {
        int64_t product = -7, sum = -7;
        EXPECT_EQ(nuvformat::CheckedMultiply(c.a, c.b, c.limit, &product), c.multiplies) << c.a << " * " << c.b;
        EXPECT_EQ(nuvformat::CheckedAdd(c.a, c.b, c.limit, &sum), c.adds) << c.a << " + " << c.b;
        if (c.multiplies) {
            EXPECT_EQ(product, c.a * c.b);
        } else {
            // A refused product leaves the result variable as it was.
            EXPECT_EQ(product, -7);
        }
    }
}

TEST(Allocation, PlannedFailuresHitTheNthRequest) {
    long live = nuv::LiveAllocationCount();
    // The argument counts the requests that still succeed: two pass, the third fails, and the
    // fourth passes again because the plan covers one failure only.
    nuv::PlanAllocationFailure(2);
    void *first = nuv::AllocateBytes(8);
    void *second = nuv::AllocateBytes(0);
    void *third = nuv::AllocateBytes(8);
    void *fourth = nuv::AllocateBytes(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(nuv::LiveAllocationCount(), live + 3);
    nuv::PlanAllocationFailure(0, true);
    EXPECT_EQ(nuv::AllocateBytes(1), nullptr);
    EXPECT_EQ(nuv::AllocateBytes(1), nullptr);
    nuv::PlanAllocationFailure(-1);
    for (void *block : {first, second, fourth}) {
        nuv::ReleaseBytes(block);
    }
    nuv::ReleaseBytes(nullptr);
    EXPECT_EQ(nuv::LiveAllocationCount(), live);
}

}  // namespace
