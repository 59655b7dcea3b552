/*
 * Settles which vector level the kernels run at. The CPU is asked on first need and the answer
 * kept; a forced level, held in one atomic, goes ahead of both that answer and the environment.
 */
#include "frame/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace nuv {
namespace {

SimdLevel AskCpu() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    // Both are required, so a CPU with AVX2 but no FMA drops to the SSE4.1 test.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        return SimdLevel::Avx2;
    }
    if (__builtin_cpu_supports("sse4.1")) {
        return SimdLevel::Sse41;
    }
#endif
    return SimdLevel::Scalar;
}

bool ScalarForcedByEnvironment() {
    const char *value = std::getenv("NUVUTILS_FORCE_SCALAR");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// -1 while no test has forced a level.
std::atomic<int> g_forcedLevel{-1};

}  // namespace

SimdLevel DetectedSimdLevel() {
    static const SimdLevel detected = AskCpu();
    return detected;
}

SimdLevel ActiveSimdLevel() {
    int forced = g_forcedLevel.load(std::memory_order_relaxed);
    if (forced >= 0) {
        return static_cast<SimdLevel>(forced);
    }
    // The environment is read once, at the first call with no level forced; changing the variable
    // later has no effect.
    static const SimdLevel chosen = ScalarForcedByEnvironment() ? SimdLevel::Scalar : DetectedSimdLevel();
    return chosen;
}

void ForceSimdLevel(SimdLevel level) {
    // Relies on the enumerators ascending: Avx2 (2) forced where Sse41 (1) was detected stores 1.
    if (static_cast<int>(level) > static_cast<int>(DetectedSimdLevel())) {
        level = DetectedSimdLevel();
    }
    g_forcedLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

void ClearForcedSimdLevel() { g_forcedLevel.store(-1, std::memory_order_relaxed); }

const char *SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Sse41:
            return "sse4.1";
        case SimdLevel::Scalar:
            break;
    }
    return "scalar";
}

}  // namespace nuv
