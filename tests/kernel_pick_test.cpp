// The pick of a kernel set by level, which both converters' dispatch uses: a
// build that lacks a level falls back to the highest one below it.
#include <gtest/gtest.h>

#include "frame/cpu_features.h"
#include "osd/osd_rows.h"
#include "still/row_kernels.h"

namespace {

using nuv::SimdLevel;

struct Set {
    const char *name;
};

TEST(KernelPick, ALevelTheBuildLacksFallsToTheHighestOneBelow) {
    const Set scalar{"scalar"}, sse41{"sse4.1"}, avx2{"avx2"};
    struct Case {
        const Set *byLevel[nuv::kSimdLevelCount];
        SimdLevel wanted;
        const Set *picked;
    };
    const Case cases[] = {
        {{&scalar, &sse41, &avx2}, SimdLevel::Scalar, &scalar},
        {{&scalar, &sse41, &avx2}, SimdLevel::Sse41, &sse41},
        {{&scalar, &sse41, &avx2}, SimdLevel::Avx2, &avx2},
        {{&scalar, &sse41, nullptr}, SimdLevel::Avx2, &sse41},
        {{&scalar, nullptr, &avx2}, SimdLevel::Sse41, &scalar},
        {{&scalar, nullptr, &avx2}, SimdLevel::Avx2, &avx2},
        {{&scalar, nullptr, nullptr}, SimdLevel::Avx2, &scalar},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(&nuv::PickKernels(c.byLevel, c.wanted), c.picked)
            << nuv::SimdLevelName(c.wanted) << " wanted, " << c.picked->name << " expected";
    }
}

// Both converters pick the same level for every level asked for.
TEST(KernelPick, BothConvertersRunAtTheSameLevel) {
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2}) {
        EXPECT_EQ(nuv::OsdRowKernelsFor(level).level, nuv::RowKernelsFor(level).level)
            << nuv::SimdLevelName(level);
    }
}

// An x86-64 build with GCC or clang compiles every vector level, so each level
// has kernels of its own; the tests comparing levels with the reference
// would otherwise compare the reference with itself.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(KernelPick, AnX86BuildHasEveryLevel) {
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2}) {
        EXPECT_EQ(nuv::RowKernelsFor(level).level, level) << nuv::SimdLevelName(level);
        EXPECT_EQ(nuv::OsdRowKernelsFor(level).level, level) << nuv::SimdLevelName(level);
    }
}
#endif

}  // namespace
