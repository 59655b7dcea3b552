/*
 * Folds the input with XOR into one 64-bit value and fills the output with a byte derived from it,
 * so the loads feed a visible result. The load width is chosen once at start-up from what the CPU
 * supports, and the wide folds hand their remainder to FoldWords. The three folds give the same
 * value for the same input, since their block sizes are multiples of 32 and XOR does not depend on
 * order.
 */
#include "memory_floor.h"

#include <cstring>

// The folds take 64-bit lanes out of the registers, which 32-bit x86 cannot.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define NUVUTILS_FLOOR_X86 1
#endif

namespace {

// Four independent accumulators per width, so that the loads, not the
// chain of folds, set the pace.
uint64_t FoldWords(const uint8_t *in, std::size_t size) {
    uint64_t folded[4] = {0, 0, 0, 0};
    std::size_t at = 0;
    // 100 bytes make three 32-byte blocks, and the last 4 bytes are folded one by one below; empty
    // input gives 0.
    for (; at + 32 <= size; at += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, in + at + 8 * k, 8);
            folded[k] ^= word;
        }
    }
    uint64_t value = folded[0] ^ folded[1] ^ folded[2] ^ folded[3];
    for (; at < size; ++at) {
        value ^= in[at];
    }
    return value;
}

#if defined(NUVUTILS_FLOOR_X86)
// The attribute allows AVX2 in this function without enabling it for the whole file, so it may be
// called only after a CPU check.
__attribute__((target("avx2"))) uint64_t FoldAvx2(const uint8_t *in, std::size_t size) {
    __m256i folded[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                         _mm256_setzero_si256()};
    std::size_t at = 0;
    for (; at + 128 <= size; at += 128) {
        for (int k = 0; k < 4; ++k) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + at + 32 * k));
            folded[k] = _mm256_xor_si256(folded[k], bytes);
        }
    }
    const __m256i all =
        _mm256_xor_si256(_mm256_xor_si256(folded[0], folded[1]), _mm256_xor_si256(folded[2], folded[3]));
    const __m128i half = _mm_xor_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    const uint64_t value =
        static_cast<uint64_t>(_mm_cvtsi128_si64(half)) ^ static_cast<uint64_t>(_mm_extract_epi64(half, 1));
    // At most 127 bytes are left: of 300, two blocks take 256 and FoldWords folds the other 44.
    return value ^ FoldWords(in + at, size - at);
}

__attribute__((target("avx512f"))) uint64_t FoldAvx512(const uint8_t *in, std::size_t size) {
    __m512i folded[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                         _mm512_setzero_si512()};
    std::size_t at = 0;
    for (; at + 256 <= size; at += 256) {
        for (int k = 0; k < 4; ++k) {
            folded[k] = _mm512_xor_si512(folded[k], _mm512_loadu_si512(in + at + 64 * k));
        }
    }
    const __m512i all =
        _mm512_xor_si512(_mm512_xor_si512(folded[0], folded[1]), _mm512_xor_si512(folded[2], folded[3]));
    uint64_t lanes[8];
    _mm512_storeu_si512(lanes, all);
    uint64_t value = FoldWords(in + at, size - at);
    for (uint64_t lane : lanes) {
        value ^= lane;
    }
    return value;
}
#endif

enum class Width { Bits64, Bits256, Bits512 };

Width WidestHere() {
#if defined(NUVUTILS_FLOOR_X86)
    // Asked first because a CPU with AVX-512F supports AVX2 as well and would otherwise stop at
    // 256 bits.
    if (__builtin_cpu_supports("avx512f")) {
        return Width::Bits512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return Width::Bits256;
    }
#endif
    return Width::Bits64;
}

const Width kWidest = WidestHere();

}  // namespace

// The read ends before the write starts. The remainder by 251 lies in 0 to 250 and so fits the
// byte memset stores; a value of 1000 fills with 247.
void ReadOnceWriteOnce(const uint8_t *in, std::size_t size, uint8_t *out, std::size_t outSize) {
#if defined(NUVUTILS_FLOOR_X86)
    const uint64_t value = kWidest == Width::Bits512   ? FoldAvx512(in, size)
                           : kWidest == Width::Bits256 ? FoldAvx2(in, size)
                                                       : FoldWords(in, size);
#else
    const uint64_t value = FoldWords(in, size);
#endif
    // The C library's fill is the fastest store loop this system has.
    std::memset(out, static_cast<int>(value % 251), outSize);
}

const char *FloorLoadWidth() {
    switch (kWidest) {
    case Width::Bits512:
        return "512-bit";
    case Width::Bits256:
        return "256-bit";
    // Also serves builds without the x86 folds, where kWidest is Bits64.
    default:
        return "64-bit";
    }
}
