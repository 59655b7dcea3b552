// The 3- and 4-byte row conversions on 256-bit registers with the VEX byte
// dot products (AVX-VNNI): 32 pixels per block. Everything else, and a row's
// last pixels short of a block, the AVX2 kernels do.
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_AVXVNNI)

#include <immintrin.h>

#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace avxvnni {
namespace {

using Vec = __m256i;
constexpr int kPixelsPerVec = 8;

#include "still/row_kernels_ops256.inl"

// Full blocks only; the remainder goes to the AVX2 kernels.
struct WholeBlock {};

inline Vec Zero() { return _mm256_setzero_si256(); }
inline Vec Dot(Vec sum, Vec pixels, Vec weights) { return _mm256_dpbusd_avx_epi32(sum, pixels, weights); }
inline Vec PackUs16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
inline Vec AddBytes(Vec v, int bias) { return _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(bias))); }

// The bytes of 4 pixels to their lanes: from the first 12 bytes of lane 0's
// load, and from the last 12 of lane 1's, which starts 8 bytes in, so that
// no load reads past the 24 bytes of the register's 8 pixels.
constexpr int8_t Z = -128;  // a shuffle index that yields 0
alignas(32) constexpr int8_t kSpread3[32] = {0, 1, 2, Z, 3, 4, 5, Z, 6,  7,  8,  Z, 9,  10, 11, Z,
                                             4, 5, 6, Z, 7, 8, 9, Z, 10, 11, 12, Z, 13, 14, 15, Z};

template <int BytesPerPixel>
inline Vec LoadPixels(const uint8_t *at, int, WholeBlock) {
    if constexpr (BytesPerPixel == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    } else {
        Vec both =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 8)), 1);
        return _mm256_shuffle_epi8(both, _mm256_load_si256(reinterpret_cast<const __m256i *>(kSpread3)));
    }
}

// The even pixels of a and b in order: the shuffle leaves pixels 0, 2 of a,
// 0, 2 of b in lane 0 and 4, 6 of a, 4, 6 of b in lane 1.
inline Vec SelectEven(Vec a, Vec b) {
    Vec mixed = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    return _mm256_permute4x64_epi64(mixed, 0xD8);
}

// After the packs, 32-bit lane 4 l + k holds the 4 bytes of pixels 8 k + 4 l.
inline Vec OrderBytes(Vec v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }

inline void StorePixelBytes(uint8_t *out, Vec bytes, WholeBlock) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), bytes);
}

inline void StoreChromaHalves(uint8_t *cb, uint8_t *cr, Vec bytes, WholeBlock) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cb), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cr), _mm256_extracti128_si256(bytes, 1));
}

template <int BytesPerPixel, ChromaSamples kChroma>
void DotTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    const RowKernels &avx2 = *Avx2RowKernels();
    if constexpr (kChroma == ChromaSamples::None) {
        avx2.lumaRow[BytesPerPixel - 2](pixels, width, y);
    } else if constexpr (kChroma == ChromaSamples::EvenPixels) {
        avx2.chromaRow[BytesPerPixel - 2](pixels, width, y, cb, cr);
    } else {
        avx2.fullChromaRow[BytesPerPixel - 2](pixels, width, y, cb, cr);
    }
}

#include "still/row_kernels_dot.inl"

// The jobs this level does itself; the others (null) are those of the level
// below. The 3-byte chroma line stays AVX2's: with the spreading of 3-byte
// pixels into lanes (two loads and a shuffle per 8 pixels) it is no faster
// (1.02 times AVX2's in the benchmark's kernel table), where the 3-byte luma
// line and every pixel's chroma are (0.92).
const RowKernels kKernels = {
    SimdLevel::AvxVnni,
    {nullptr, nullptr, DotChromaRow<4>},
    {nullptr, DotLumaRow<3>, DotLumaRow<4>},
    nullptr,
    nullptr,
    {nullptr, DotFullChromaRow<3>, DotFullChromaRow<4>},
    nullptr,
    0,
};

}  // namespace
}  // namespace avxvnni

const RowKernels *AvxVnniRowKernels() { return &avxvnni::kKernels; }

}  // namespace nuv

#endif
