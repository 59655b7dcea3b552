// The pick of a kernel set by level, which both converters' dispatch uses: a
// build that lacks a level falls back to the highest one below it.
#include <gtest/gtest.h>

#include "cpu/cpu_features.h"
#include "osd/osd_rows.h"
#include "still/row_kernels.h"
#include "support/simd_levels.h"

namespace {

using nuv::SimdLevel;

struct Set {
    const char *name;
};

TEST(KernelPick, ALevelTheBuildOrMachineLacksFallsToTheHighestOneBelow) {
    const Set scalar{"scalar"}, sse41{"sse4.1"}, avx2{"avx2"}, vnni{"avx-vnni"}, avx512{"avx512"};
    constexpr unsigned kEvery = 0x1F;
    constexpr unsigned kNoVnni = kEvery & ~(1u << static_cast<int>(SimdLevel::AvxVnni));
    constexpr unsigned kUpToSse41 = 0x3;
    struct Case {
        const Set *byLevel[nuv::kSimdLevelCount];
        unsigned supported;
        SimdLevel wanted;
        const Set *picked;
    };
    const Case cases[] = {
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kEvery, SimdLevel::Scalar, &scalar},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kEvery, SimdLevel::Sse41, &sse41},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kEvery, SimdLevel::Avx2, &avx2},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kEvery, SimdLevel::AvxVnni, &vnni},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kEvery, SimdLevel::Avx512, &avx512},
        {{&scalar, &sse41, nullptr, nullptr, nullptr}, kEvery, SimdLevel::Avx512, &sse41},
        {{&scalar, nullptr, &avx2, nullptr, nullptr}, kEvery, SimdLevel::Sse41, &scalar},
        {{&scalar, nullptr, &avx2, nullptr, nullptr}, kEvery, SimdLevel::Avx2, &avx2},
        {{&scalar, nullptr, nullptr, nullptr, nullptr}, kEvery, SimdLevel::Avx2, &scalar},
        // AVX-512 without AVX-VNNI: a build without AVX-512 kernels must not
        // fall to the AVX-VNNI ones.
        {{&scalar, &sse41, &avx2, &vnni, nullptr}, kNoVnni, SimdLevel::Avx512, &avx2},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kNoVnni, SimdLevel::AvxVnni, &avx2},
        {{&scalar, &sse41, &avx2, &vnni, &avx512}, kUpToSse41, SimdLevel::Avx512, &sse41},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(&nuv::PickKernels(c.byLevel, c.wanted, c.supported), c.picked)
            << nuv::SimdLevelName(c.wanted) << " wanted, " << c.picked->name << " expected";
    }
}

// Every pick runs on this machine, for every level asked for.
TEST(KernelPick, BothConvertersPickALevelTheMachineRuns) {
    for (SimdLevel level : simd_test::kAllLevels) {
        for (SimdLevel picked : {nuv::OsdRowKernelsFor(level).level, nuv::RowKernelsFor(level).level}) {
            EXPECT_TRUE(nuv::SimdLevelSupported(picked)) << nuv::SimdLevelName(level);
            EXPECT_LE(static_cast<int>(picked), static_cast<int>(level)) << nuv::SimdLevelName(level);
        }
    }
}

// An x86-64 build with GCC or clang compiles every vector level of the still
// rows, and the OSD split's where they speed it up, so each of those levels
// has kernels of its own; the tests comparing levels with the reference
// would otherwise compare the reference with itself.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(KernelPick, AnX86BuildHasEveryLevel) {
    for (SimdLevel level : simd_test::VectorLevelsHere()) {
        EXPECT_EQ(nuv::RowKernelsFor(level).level, level) << nuv::SimdLevelName(level);
    }
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (nuv::SimdLevelSupported(level)) {
            EXPECT_EQ(nuv::OsdRowKernelsFor(level).level, level) << nuv::SimdLevelName(level);
        }
    }
}
#endif

}  // namespace
