// The row kernels on 512-bit registers. The conversions use the byte dot
// products (AVX-512 VNNI), 3-byte pixels spread to their lanes by a byte
// permutation and 2-byte ones by a multishift (VBMI): 64 pixels per block,
// and a row's last pixels short of a block by the same block under masks,
// which neither read nor write beyond them. The tiling moves sixteen tiles a
// step, the byte gather 64-byte chunks by byte permutations.
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_AVX512)

#include "cpu/avx512_intrinsics.h"

#include <algorithm>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace avx512 {
namespace {

using Vec = __m512i;
constexpr int kPixelsPerVec = 16;

struct WholeBlock {};
// The first pixels (fewer than a block) of a block.
struct PartialBlock {
    int pixels;
};

inline Vec Zero() { return _mm512_setzero_si512(); }
inline Vec Set16(int value) { return _mm512_set1_epi16(static_cast<short>(value)); }
inline Vec Set32(int32_t value) { return _mm512_set1_epi32(value); }
inline Vec Dot(Vec sum, Vec pixels, Vec weights) { return _mm512_dpbusd_epi32(sum, pixels, weights); }
inline Vec SubSatU16(Vec a, Vec b) { return _mm512_subs_epu16(a, b); }
inline Vec MulHighU16(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
inline Vec Pack32(Vec a, Vec b) { return _mm512_packs_epi32(a, b); }
inline Vec PackUs16(Vec a, Vec b) { return _mm512_packus_epi16(a, b); }
inline Vec AddBytes(Vec v, int bias) { return _mm512_add_epi8(v, _mm512_set1_epi8(static_cast<char>(bias))); }
inline Vec SetFloat(float value) { return _mm512_castps_si512(_mm512_set1_ps(value)); }
inline Vec ToFloat(Vec v) { return _mm512_castps_si512(_mm512_cvtepi32_ps(v)); }
inline Vec TruncateToInt32(Vec v) { return _mm512_cvttps_epi32(_mm512_castsi512_ps(v)); }
inline Vec MulAddFloat(Vec a, Vec b, Vec c) {
    return _mm512_castps_si512(_mm512_fmadd_ps(_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _mm512_castsi512_ps(c)));
}
template <int N>
inline Vec Srli16(Vec v) {
    return _mm512_srli_epi16(v, N);
}
template <int N>
inline Vec Srli32(Vec v) {
    return _mm512_srli_epi32(v, N);
}
template <int N>
inline Vec Slli32(Vec v) {
    return _mm512_slli_epi32(v, N);
}

// The first count bytes of a register (count at most 64).
inline __mmask64 FirstBytes(int count) { return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1; }

// Register k's share of a partial block's bytes.
template <int BytesPerPixel>
inline int RegisterBytes(int k, PartialBlock part) {
    const int pixels = part.pixels - k * kPixelsPerVec;
    return pixels <= 0 ? 0 : pixels >= kPixelsPerVec ? kPixelsPerVec * BytesPerPixel : pixels * BytesPerPixel;
}

// Byte 4 i + j of a register of 3-byte pixels is byte 3 i + j of the 48 loaded
// (the unused fourth byte repeats the third).
struct Spread3 {
    alignas(64) int8_t index[64];
    constexpr Spread3() : index() {
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < 4; ++j) {
                index[4 * i + j] = static_cast<int8_t>(3 * i + (j < 3 ? j : 2));
            }
        }
    }
};
constexpr Spread3 kSpread3;

// 1-5-5-5 words, each zero-extended to its 32-bit lane, to the bytes of the
// components, 8 times each field: every byte takes the 8 bits that end with
// its field's top bit (B's wrap around from the lane pair's zero top), and
// the mask clears the bits below the field.
inline Vec SpreadWords(Vec lanes) {
    const Vec shifts = _mm512_set1_epi64(0x0027221D'0007023DLL);
    return _mm512_and_si512(_mm512_multishift_epi64_epi8(shifts, lanes), _mm512_set1_epi32(0x00F8F8F8));
}

template <int BytesPerPixel>
inline Vec LoadPixelBytes(const uint8_t *at, __mmask64 bytes) {
    if constexpr (BytesPerPixel == 2) {
        const auto words = static_cast<__mmask32>(bytes);
        return SpreadWords(_mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi8(words, at)));
    } else if constexpr (BytesPerPixel == 4) {
        return _mm512_maskz_loadu_epi8(bytes, at);
    } else {
        return _mm512_permutexvar_epi8(_mm512_load_si512(kSpread3.index), _mm512_maskz_loadu_epi8(bytes, at));
    }
}

template <int BytesPerPixel>
inline Vec LoadPixels(const uint8_t *at, int, WholeBlock) {
    if constexpr (BytesPerPixel == 2) {
        return SpreadWords(_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at))));
    } else if constexpr (BytesPerPixel == 4) {
        return _mm512_loadu_si512(at);
    } else {
        return LoadPixelBytes<3>(at, FirstBytes(48));
    }
}

template <int BytesPerPixel>
inline Vec LoadPixels(const uint8_t *at, int k, PartialBlock part) {
    return LoadPixelBytes<BytesPerPixel>(at, FirstBytes(RegisterBytes<BytesPerPixel>(k, part)));
}

inline Vec SelectEven(Vec a, Vec b) {
    return _mm512_permutex2var_epi32(a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30),
                                     b);
}

// After the packs, 32-bit lane 4 l + k holds the 4 bytes of pixels 16 k + 4 l.
inline Vec OrderBytes(Vec v) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), v);
}

inline void StorePixelBytes(uint8_t *out, Vec bytes, WholeBlock) { _mm512_storeu_si512(out, bytes); }
inline void StorePixelBytes(uint8_t *out, Vec bytes, PartialBlock part) {
    _mm512_mask_storeu_epi8(out, FirstBytes(part.pixels), bytes);
}

inline void StoreChromaHalves(uint8_t *cb, uint8_t *cr, Vec bytes, WholeBlock) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cb), _mm512_castsi512_si256(bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(cr), _mm512_extracti64x4_epi64(bytes, 1));
}
inline void StoreChromaHalves(uint8_t *cb, uint8_t *cr, Vec bytes, PartialBlock part) {
    const auto samples = static_cast<__mmask32>(FirstBytes((part.pixels + 1) / 2));
    _mm256_mask_storeu_epi8(cb, samples, _mm512_castsi512_si256(bytes));
    _mm256_mask_storeu_epi8(cr, samples, _mm512_extracti64x4_epi64(bytes, 1));
}

template <int BytesPerPixel, ChromaSamples kChroma>
void DotTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

#include "still/row_kernels_dot.inl"

template <int BytesPerPixel, ChromaSamples kChroma>
void DotTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    DotBlock<BytesPerPixel, kChroma>(pixels, y, cb, cr, PartialBlock{width});
}

// 64 output bytes a chunk: each window's bytes merged in by one permutation
// under the mask of the bytes its pattern holds.
template <int kWindows>
void GatherChunks64(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    const uint8_t *patterns = gather.patterns;
    const int32_t chunks = gather.chunks;
    for (int32_t c = 0; c < chunks; ++c, patterns += kMaxGatherWindows * 64) {
        const int32_t *start = gather.windowStart[c];
        Vec pattern = _mm512_load_si512(patterns);
        Vec bytes = _mm512_maskz_permutexvar_epi8(~_mm512_movepi8_mask(pattern), pattern,
                                                  _mm512_loadu_si512(source + start[0]));
        if constexpr (kWindows == 2) {
            pattern = _mm512_load_si512(patterns + 64);
            bytes = _mm512_mask_permutexvar_epi8(bytes, ~_mm512_movepi8_mask(pattern), pattern,
                                                 _mm512_loadu_si512(source + start[1]));
        }
        _mm512_storeu_si512(out + gather.chunkStart[c], bytes);
    }
}

void GatherBytes64(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    if (gather.windows == 1) {
        GatherChunks64<1>(source, gather, out);
    } else {
        GatherChunks64<2>(source, gather, out);
    }
    GatherRemainingBytes(source, gather, out);
}

// Sixteen rows of sixteen 4-byte columns into the sixteen 64-byte tiles they
// belong to: tile k takes column k of every row, rows in order. The 32-bit
// and 64-bit unpacks leave lane l of register j holding column 4 l + j of
// four rows; the lane shuffles then gather each column's four lanes.
inline void TransposeIntoSixteenTiles(const Vec (&rows)[16], uint8_t *tiles, int tileCount) {
    Vec pairs[16];
    for (int i = 0; i < 16; i += 2) {
        pairs[i] = _mm512_unpacklo_epi32(rows[i], rows[i + 1]);
        pairs[i + 1] = _mm512_unpackhi_epi32(rows[i], rows[i + 1]);
    }
    Vec quads[16];  // quads[4 i + j]: column 4 l + j of rows 4 i .. 4 i + 3 in lane l
    for (int i = 0; i < 4; ++i) {
        quads[4 * i] = _mm512_unpacklo_epi64(pairs[4 * i], pairs[4 * i + 2]);
        quads[4 * i + 1] = _mm512_unpackhi_epi64(pairs[4 * i], pairs[4 * i + 2]);
        quads[4 * i + 2] = _mm512_unpacklo_epi64(pairs[4 * i + 1], pairs[4 * i + 3]);
        quads[4 * i + 3] = _mm512_unpackhi_epi64(pairs[4 * i + 1], pairs[4 * i + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        const Vec evenAB = _mm512_shuffle_i32x4(quads[j], quads[4 + j], 0x88);
        const Vec oddAB = _mm512_shuffle_i32x4(quads[j], quads[4 + j], 0xDD);
        const Vec evenCD = _mm512_shuffle_i32x4(quads[8 + j], quads[12 + j], 0x88);
        const Vec oddCD = _mm512_shuffle_i32x4(quads[8 + j], quads[12 + j], 0xDD);
        const Vec columns[4] = {_mm512_shuffle_i32x4(evenAB, evenCD, 0x88), _mm512_shuffle_i32x4(oddAB, oddCD, 0x88),
                                _mm512_shuffle_i32x4(evenAB, evenCD, 0xDD), _mm512_shuffle_i32x4(oddAB, oddCD, 0xDD)};
        for (int lane = 0; lane < 4; ++lane) {
            const int tile = 4 * lane + j;
            if (tile < tileCount) {
                _mm512_storeu_si512(tiles + tile * kTileBytes, columns[lane]);
            }
        }
    }
}

// Sixteen tiles per step; the last 16 columns of the 720 by the same step
// under masks, four tiles.
void TileLuma512(const uint8_t *band, uint8_t *tiles) {
    for (int column = 0; column < kFrameWidth; column += 64, tiles += 16 * kTileBytes) {
        const int bytes = std::min(64, kFrameWidth - column);
        const __mmask64 mask = FirstBytes(bytes);
        Vec rows[16];
        for (int line = 0; line < kBandLines; ++line) {
            const uint8_t *at = band + line * kFrameWidth + column;
            rows[line] = bytes == 64 ? _mm512_loadu_si512(at) : _mm512_maskz_loadu_epi8(mask, at);
        }
        TransposeIntoSixteenTiles(rows, tiles, bytes / 4);
    }
}

// The entries Cb Cb Cr Cr of sixteen tiles of one chroma row, from 32
// samples of each plane (fewer under the mask).
inline Vec ChromaEntries512(const uint8_t *cb, const uint8_t *cr, __mmask32 samples) {
    // Word 2 g is Cb word g, word 2 g + 1 Cr word g (32 + g of the pair).
    const Vec interleave =
        _mm512_add_epi32(_mm512_set1_epi32(32 << 16),
                         _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                            _mm512_set1_epi32(0x10001)));
    return _mm512_permutex2var_epi16(_mm512_castsi256_si512(_mm256_maskz_loadu_epi8(samples, cb)), interleave,
                                     _mm512_castsi256_si512(_mm256_maskz_loadu_epi8(samples, cr)));
}

void TileChroma512(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                   uint8_t *tiles) {
    for (int column = 0; column < kChromaWidth; column += 32, tiles += 16 * kTileBytes) {
        const int samples = std::min(32, kChromaWidth - column);
        const auto mask = static_cast<__mmask32>(FirstBytes(samples));
        Vec rows[16];
        for (int row = 0; row < kChromaLines; ++row) {
            const int at = row * kChromaWidth + column;
            rows[row] = ChromaEntries512(cbEven + at, crEven + at, mask);
            rows[kChromaLines + row] = ChromaEntries512(cbOdd + at, crOdd + at, mask);
        }
        TransposeIntoSixteenTiles(rows, tiles, samples / 2);
    }
}

// The jobs this level does itself; the others (null) are those of the level below.
const RowKernels kKernels = {
    SimdLevel::Avx512,
    {DotChromaRow<2>, DotChromaRow<3>, DotChromaRow<4>},
    {DotLumaRow<2>, DotLumaRow<3>, DotLumaRow<4>},
    TileLuma512,
    TileChroma512,
    {DotFullChromaRow<2>, DotFullChromaRow<3>, DotFullChromaRow<4>},
    GatherBytes64,
    64,
};

}  // namespace
}  // namespace avx512

const RowKernels *Avx512RowKernels() { return &avx512::kKernels; }

}  // namespace nuv

#endif
