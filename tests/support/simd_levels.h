// The kernel levels, for the tests that hold each level's kernels against the
// scalar reference: every level the machine runs, and a line for each it lacks.
#ifndef NUVUTILS_TESTS_SUPPORT_SIMD_LEVELS_H
#define NUVUTILS_TESTS_SUPPORT_SIMD_LEVELS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpu/cpu_features.h"

namespace simd_test {

inline constexpr nuv::SimdLevel kAllLevels[] = {nuv::SimdLevel::Scalar, nuv::SimdLevel::Sse41,
                                                nuv::SimdLevel::Avx2,   nuv::SimdLevel::AvxVnni,
                                                nuv::SimdLevel::Avx512, nuv::SimdLevel::WasmSimd128,
                                                nuv::SimdLevel::Neon};

// A test name's part for level.
inline std::string TestName(nuv::SimdLevel level) {
    switch (level) {
    case nuv::SimdLevel::Sse41:
        return "Sse41";
    case nuv::SimdLevel::Avx2:
        return "Avx2";
    case nuv::SimdLevel::AvxVnni:
        return "AvxVnni";
    case nuv::SimdLevel::Avx512:
        return "Avx512";
    case nuv::SimdLevel::WasmSimd128:
        return "WasmSimd128";
    case nuv::SimdLevel::Neon:
        return "Neon";
    case nuv::SimdLevel::Scalar:
        break;
    }
    return "Scalar";
}

// The vector levels this machine runs; prints a line for each it does not.
inline std::vector<nuv::SimdLevel> VectorLevelsHere() {
    std::vector<nuv::SimdLevel> levels;
    for (nuv::SimdLevel level : kAllLevels) {
        if (level == nuv::SimdLevel::Scalar) {
            continue;
        }
        if (nuv::SimdLevelSupported(level)) {
            levels.push_back(level);
        } else {
            std::printf("skipped: level %s, not on this machine\n", nuv::SimdLevelName(level));
        }
    }
    return levels;
}

// The set that kernelsFor(level) picks when it is level's own and the
// machine runs level, else null with the reason in *why.
template <typename Kernels, typename Pick>
const Kernels *OwnKernels(Pick kernelsFor, nuv::SimdLevel level, std::string *why) {
    if (!nuv::SimdLevelSupported(level)) {
        *why = std::string(nuv::SimdLevelName(level)) + " not on this machine";
        return nullptr;
    }
    const Kernels &kernels = kernelsFor(level);
    if (kernels.level != level) {
        *why = std::string(nuv::SimdLevelName(level)) + " has no kernels of its own in this build, it takes " +
               nuv::SimdLevelName(kernels.level) + "'s";
        return nullptr;
    }
    return &kernels;
}

}  // namespace simd_test

#endif
