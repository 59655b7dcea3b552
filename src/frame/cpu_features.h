// Which vector instruction set the fast kernels may use. The CPU is asked once;
// NUVUTILS_FORCE_SCALAR=1 in the environment keeps every kernel on its scalar
// reference, which defines every output byte.
#ifndef NUVUTILS_FRAME_CPU_FEATURES_H
#define NUVUTILS_FRAME_CPU_FEATURES_H

namespace nuv {

enum class SimdLevel {
    Scalar,
    Sse41,
    Avx2,  // with the fused multiply-add
};
constexpr int kSimdLevelCount = 3;

// A subsystem's kernel sets by level, indexed by SimdLevel: the scalar set,
// then each vector set, null where the build has none. Picks the set of
// level, or of the highest level below it that the build has.
template <typename Kernels>
const Kernels &PickKernels(const Kernels *const (&byLevel)[kSimdLevelCount], SimdLevel level) {
    int at = static_cast<int>(level);
    while (at > 0 && byLevel[at] == nullptr) {
        --at;
    }
    return *byLevel[at];
}

// A vector set's accessor where the build compiled its file with the
// instruction set, else null: the entries of a PickKernels table.
#if defined(NUVUTILS_HAVE_SSE41)
#define NUVUTILS_SSE41_KERNELS(accessor) accessor()
#else
#define NUVUTILS_SSE41_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif
#if defined(NUVUTILS_HAVE_AVX2)
#define NUVUTILS_AVX2_KERNELS(accessor) accessor()
#else
#define NUVUTILS_AVX2_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif

// The highest level this CPU and this build support, ignoring the environment.
SimdLevel DetectedSimdLevel();

// The level the kernels use: the detected one, Scalar when forced by the
// environment, or what a test has set.
SimdLevel ActiveSimdLevel();

// Test control: makes ActiveSimdLevel return level (clamped to what the CPU
// has) until ClearForcedSimdLevel.
void ForceSimdLevel(SimdLevel level);
void ClearForcedSimdLevel();

const char *SimdLevelName(SimdLevel level);

}  // namespace nuv

#endif
