// Which vector instruction set the fast kernels may use. On x86 the CPU and
// the operating system are asked once; every 64-bit ARM CPU has NEON, and a
// WebAssembly module built for SIMD128 runs only where the engine has it.
// NUVUTILS_FORCE_SCALAR=1 in the environment keeps every kernel on its scalar
// reference, which defines every output byte.
#ifndef NUVUTILS_CPU_CPU_FEATURES_H
#define NUVUTILS_CPU_CPU_FEATURES_H

namespace nuv {

// In the order the kernels prefer them. A CPU need not have every level below
// the one it has (AVX-512 without AVX-VNNI, for one, and no x86 level at all
// elsewhere); SimdLevelSupported says.
enum class SimdLevel {
    Scalar,
    Sse41,
    Avx2,         // with the fused multiply-add
    AvxVnni,      // AVX2 and FMA with the 256-bit VEX dot products
    Avx512,       // F, BW, VL, VNNI and VBMI, with the opmask and ZMM state saved by the OS
    WasmSimd128,  // WebAssembly's 128-bit vectors
    Neon,         // 64-bit ARM's Advanced SIMD
};
constexpr int kSimdLevelCount = 7;

// A bit per level that this CPU and operating system can run (whatever this
// build compiled; for WebAssembly, what the module was built for), bit n for
// SimdLevel n.
unsigned SupportedSimdLevels();

// A subsystem's kernel sets by level, indexed by SimdLevel: the scalar set,
// then each vector set, null where the build has none. Picks the set of
// level, or of the highest level below it that the build has and supported
// (a bit per level, as SupportedSimdLevels) holds.
template <typename Kernels>
const Kernels &PickKernels(const Kernels *const (&byLevel)[kSimdLevelCount], SimdLevel level,
                           unsigned supported = SupportedSimdLevels()) {
    int at = static_cast<int>(level);
    while (at > 0 && (byLevel[at] == nullptr || ((supported >> at) & 1u) == 0)) {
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
#if defined(NUVUTILS_HAVE_AVXVNNI)
#define NUVUTILS_AVXVNNI_KERNELS(accessor) accessor()
#else
#define NUVUTILS_AVXVNNI_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif
#if defined(NUVUTILS_HAVE_AVX512)
#define NUVUTILS_AVX512_KERNELS(accessor) accessor()
#else
#define NUVUTILS_AVX512_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif
#if defined(NUVUTILS_HAVE_WASM_SIMD128)
#define NUVUTILS_WASM_SIMD128_KERNELS(accessor) accessor()
#else
#define NUVUTILS_WASM_SIMD128_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif
#if defined(NUVUTILS_HAVE_NEON)
#define NUVUTILS_NEON_KERNELS(accessor) accessor()
#else
#define NUVUTILS_NEON_KERNELS(accessor) static_cast<decltype(accessor())>(nullptr)
#endif

// Whether this CPU and operating system can run level's instructions.
bool SimdLevelSupported(SimdLevel level);

// The highest level this CPU supports, ignoring the environment.
SimdLevel DetectedSimdLevel();

// The level the kernels use: the detected one, Scalar when forced by the
// environment, or what a test has set.
SimdLevel ActiveSimdLevel();

// Test and benchmark control: makes ActiveSimdLevel return level, or the
// highest supported level below it, until ClearForcedSimdLevel.
void ForceSimdLevel(SimdLevel level);
void ClearForcedSimdLevel();

const char *SimdLevelName(SimdLevel level);

}  // namespace nuv

#endif
