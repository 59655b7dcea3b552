// The row kernels on 256-bit registers: 32 pixels per step, each 128-bit lane
// converting its own 8 pixels of a group.
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_AVX2)

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace avx2 {
namespace {

// The same kernels on 128-bit registers take a remainder of 16 pixels or more,
// as 720 leaves; shorter ones go through their zero-padded copy.
namespace narrow {

#include "still/row_kernels_ops128.inl"

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

#include "still/row_kernels_simd.inl"
#include "still/row_kernels_tiles128.inl"

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertPadded<BytesPerPixel, kChroma>(pixels, width, y, cb, cr);
}

}  // namespace narrow

using Vec = __m256i;
constexpr int kLanes = 2;

#include "still/row_kernels_ops256.inl"

// Lane 0 from at, lane 1 from laneStride (at least 16) bytes further. Two
// whole-register loads and a blend: every byte read lies between the two
// lanes' 16 bytes, and the blend leaves the shuffle units free.
inline Vec LoadLanes(const uint8_t *at, int laneStride) {
    Vec first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    Vec second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + laneStride - 16));
    return _mm256_blend_epi32(first, second, 0xF0);
}
inline Vec Pattern(const int8_t (&pattern)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(pattern)));
}
inline Vec Shuffle(Vec v, Vec pattern) { return _mm256_shuffle_epi8(v, pattern); }
inline Vec UnpackLow64(Vec a, Vec b) { return _mm256_unpacklo_epi64(a, b); }
inline Vec UnpackHigh64(Vec a, Vec b) { return _mm256_unpackhi_epi64(a, b); }
inline Vec UnpackLow8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
inline Vec UnpackHigh8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
inline Vec UnpackLow16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
inline Vec UnpackHigh16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
inline Vec UnpackLow32(Vec a, Vec b) { return _mm256_unpacklo_epi32(a, b); }
inline Vec UnpackHigh32(Vec a, Vec b) { return _mm256_unpackhi_epi32(a, b); }
inline Vec Set16Bytes(int low, int high) { return Set16((high << 8) | (low & 0xFF)); }
inline Vec Set32Pair(int low, int high) {
    return Set32(static_cast<int>((static_cast<unsigned>(high) << 16) | (low & 0xFFFF)));
}
inline Vec MulAddBytes(Vec pixels, Vec weights) { return _mm256_maddubs_epi16(pixels, weights); }
inline Vec MulAdd16(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
inline Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec MulLow16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
inline Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }

// a holds the 16-bit values of pixels 0..7 | 16..23 and b of 8..15 | 24..31,
// so the pack leaves them in order; each is stored less bias.
inline void StorePacked(Vec a, Vec b, int bias, uint8_t *out) {
    Vec bytes = _mm256_packus_epi16(a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(bias))));
}

inline void StoreLuma(Vec a, Vec b, uint8_t *y) { StorePacked(a, b, 16, y); }

// After the packs each lane holds 8 Cb then 8 Cr samples in order, lane 1
// the later ones; the quadword permutation gathers the 16 Cb samples into the
// low lane and the 16 Cr samples into the high one.
inline void StoreChroma(Vec cbA, Vec cbB, Vec crA, Vec crB, uint8_t *cb, uint8_t *cr) {
    Vec bytes = _mm256_packus_epi16(_mm256_packs_epi32(cbA, cbB), _mm256_packs_epi32(crA, crB));
    bytes = _mm256_add_epi8(_mm256_permute4x64_epi64(bytes, 0xD8), _mm256_set1_epi8(44));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cb), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cr), _mm256_extracti128_si256(bytes, 1));
}

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    narrow::ConvertRow<BytesPerPixel, kChroma>(pixels, width, y, cb, cr);
}

#include "still/row_kernels_simd.inl"

// Four rows of eight 4-byte columns into the eight tiles they belong to: lane
// 0 of each transposed register goes to tile k, lane 1 to tile k + 4.
inline void TransposeIntoEightTiles(__m256i r0, __m256i r1, __m256i r2, __m256i r3, uint8_t *tiles, int rowOffset) {
    __m256i low01 = _mm256_unpacklo_epi32(r0, r1);
    __m256i low23 = _mm256_unpacklo_epi32(r2, r3);
    __m256i high01 = _mm256_unpackhi_epi32(r0, r1);
    __m256i high23 = _mm256_unpackhi_epi32(r2, r3);
    const __m256i columns[4] = {_mm256_unpacklo_epi64(low01, low23), _mm256_unpackhi_epi64(low01, low23),
                                _mm256_unpacklo_epi64(high01, high23), _mm256_unpackhi_epi64(high01, high23)};
    for (int k = 0; k < 4; ++k) {
        uint8_t *at = tiles + k * kTileBytes + rowOffset;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm256_castsi256_si128(columns[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 4 * kTileBytes), _mm256_extracti128_si256(columns[k], 1));
    }
}

inline __m256i Load32(const uint8_t *at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); }

// Eight tiles per step; the last 16 columns of the 720 take the 128-bit step.
void TileLumaWide(const uint8_t *band, uint8_t *tiles) {
    int column = 0;
    for (; column + 32 <= kFrameWidth; column += 32, tiles += 8 * kTileBytes) {
        for (int line = 0; line < kBandLines; line += 4) {
            const uint8_t *row = band + line * kFrameWidth + column;
            TransposeIntoEightTiles(Load32(row), Load32(row + kFrameWidth), Load32(row + 2 * kFrameWidth),
                                    Load32(row + 3 * kFrameWidth), tiles, line * 4);
        }
    }
    narrow::TileLumaFrom(band, tiles, column);
}

// The entries Cb Cb Cr Cr of eight tiles from 16 samples of each plane. Both
// lanes load all 16 samples, lane 0 interleaves the first 8 and lane 1 the
// last 8: a broadcast load and a blend leave the shuffle units to the unpacks.
inline __m256i ChromaEntriesWide(const uint8_t *cb, const uint8_t *cr) {
    __m256i blue = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cb)));
    __m256i red = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cr)));
    return _mm256_blend_epi32(_mm256_unpacklo_epi16(blue, red), _mm256_unpackhi_epi16(blue, red), 0xF0);
}

void TileChromaWide(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                    uint8_t *tiles) {
    int column = 0;
    for (; column + 16 <= kChromaWidth; column += 16, tiles += 8 * kTileBytes) {
        for (int entry = 0; entry < 2 * kChromaLines; entry += 4) {
            const int rowStart = (entry % kChromaLines) * kChromaWidth + column;
            const uint8_t *cb = (entry < kChromaLines ? cbEven : cbOdd) + rowStart;
            const uint8_t *cr = (entry < kChromaLines ? crEven : crOdd) + rowStart;
            TransposeIntoEightTiles(ChromaEntriesWide(cb, cr), ChromaEntriesWide(cb + kChromaWidth, cr + kChromaWidth),
                                    ChromaEntriesWide(cb + 2 * kChromaWidth, cr + 2 * kChromaWidth),
                                    ChromaEntriesWide(cb + 3 * kChromaWidth, cr + 3 * kChromaWidth), tiles, entry * 4);
        }
    }
    narrow::TileChromaFrom(cbEven, crEven, cbOdd, crOdd, tiles, column);
}

const RowKernels kKernels = {
    SimdLevel::Avx2,
    {ChromaRow<2>, ChromaRow<3>, ChromaRow<4>},
    {LumaRow<2>, LumaRow<3>, LumaRow<4>},
    TileLumaWide,
    TileChromaWide,
    {FullChromaRow<2>, FullChromaRow<3>, FullChromaRow<4>},
    narrow::GatherBytes,
    16,
};

}  // namespace
}  // namespace avx2

const RowKernels *Avx2RowKernels() { return &avx2::kKernels; }

}  // namespace nuv

#endif
