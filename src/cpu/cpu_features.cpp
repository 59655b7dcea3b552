#include "cpu/cpu_features.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define NUVUTILS_ASK_X86 1
#endif

namespace nuv {
namespace {

#if defined(NUVUTILS_ASK_X86)
struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters Cpuid(unsigned leaf, unsigned subleaf) {
    CpuidRegisters r;
    if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) {
        return CpuidRegisters{};
    }
    return r;
}

bool Bit(unsigned value, int bit) { return ((value >> bit) & 1u) != 0; }

// The register state the operating system saves on a task switch (XCR0);
// without it the wide registers must not be used even where the CPU has them.
uint64_t SavedRegisterState() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

// A bit per supported level.
unsigned AskCpu() {
    unsigned levels = 1u << static_cast<int>(SimdLevel::Scalar);
    const CpuidRegisters basic = Cpuid(1, 0);
    if (!Bit(basic.ecx, 19)) {  // SSE4.1
        return levels;
    }
    levels |= 1u << static_cast<int>(SimdLevel::Sse41);
    const bool osSaves = Bit(basic.ecx, 27);  // OSXSAVE: XGETBV may be asked
    const bool avx = Bit(basic.ecx, 28);
    const bool fma = Bit(basic.ecx, 12);
    if (!osSaves || !avx || !fma) {
        return levels;
    }
    const uint64_t state = SavedRegisterState();
    constexpr uint64_t kYmmState = 0x6;   // SSE and AVX halves
    constexpr uint64_t kZmmState = 0xE6;  // and the opmasks, the upper ZMM halves, ZMM16-31
    if ((state & kYmmState) != kYmmState) {
        return levels;
    }
    const CpuidRegisters extended = Cpuid(7, 0);
    if (!Bit(extended.ebx, 5)) {  // AVX2
        return levels;
    }
    levels |= 1u << static_cast<int>(SimdLevel::Avx2);
    const CpuidRegisters extendedMore = Cpuid(7, 1);
    if (Bit(extendedMore.eax, 4)) {  // AVX-VNNI
        levels |= 1u << static_cast<int>(SimdLevel::AvxVnni);
    }
    const bool avx512 = Bit(extended.ebx, 16) && Bit(extended.ebx, 30) && Bit(extended.ebx, 31) &&  // F, BW, VL
                        Bit(extended.ecx, 11) && Bit(extended.ecx, 1);                              // VNNI, VBMI
    if (avx512 && (state & kZmmState) == kZmmState) {
        levels |= 1u << static_cast<int>(SimdLevel::Avx512);
    }
    return levels;
}
#elif defined(__aarch64__)
// Advanced SIMD is part of every 64-bit ARM CPU.
unsigned AskCpu() { return (1u << static_cast<int>(SimdLevel::Scalar)) | (1u << static_cast<int>(SimdLevel::Neon)); }
#elif defined(__wasm_simd128__)
// An engine without SIMD128 refuses the whole module, so running means having it.
unsigned AskCpu() {
    return (1u << static_cast<int>(SimdLevel::Scalar)) | (1u << static_cast<int>(SimdLevel::WasmSimd128));
}
#else
unsigned AskCpu() { return 1u << static_cast<int>(SimdLevel::Scalar); }
#endif

// level, or the highest supported level below it.
SimdLevel SupportedAtOrBelow(SimdLevel level) {
    int at = static_cast<int>(level);
    while (at > 0 && !SimdLevelSupported(static_cast<SimdLevel>(at))) {
        --at;
    }
    return static_cast<SimdLevel>(at);
}

bool ScalarForcedByEnvironment() {
    const char *value = std::getenv("NUVUTILS_FORCE_SCALAR");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// -1 while no test has forced a level.
std::atomic<int> g_forcedLevel{-1};

}  // namespace

unsigned SupportedSimdLevels() {
    static const unsigned levels = AskCpu();
    return levels;
}

bool SimdLevelSupported(SimdLevel level) {
    const int at = static_cast<int>(level);
    return at >= 0 && at < kSimdLevelCount && ((SupportedSimdLevels() >> at) & 1u) != 0;
}

SimdLevel DetectedSimdLevel() {
    static const SimdLevel detected = SupportedAtOrBelow(static_cast<SimdLevel>(kSimdLevelCount - 1));
    return detected;
}

SimdLevel ActiveSimdLevel() {
    int forced = g_forcedLevel.load(std::memory_order_relaxed);
    if (forced >= 0) {
        return static_cast<SimdLevel>(forced);
    }
    static const SimdLevel chosen = ScalarForcedByEnvironment() ? SimdLevel::Scalar : DetectedSimdLevel();
    return chosen;
}

void ForceSimdLevel(SimdLevel level) {
    g_forcedLevel.store(static_cast<int>(SupportedAtOrBelow(level)), std::memory_order_relaxed);
}

void ClearForcedSimdLevel() { g_forcedLevel.store(-1, std::memory_order_relaxed); }

const char *SimdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Neon:
        return "neon";
    case SimdLevel::WasmSimd128:
        return "wasm-simd128";
    case SimdLevel::Avx512:
        return "avx512";
    case SimdLevel::AvxVnni:
        return "avx-vnni";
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
