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
inline Vec Pack32Unsigned(Vec a, Vec b) { return _mm256_packus_epi32(a, b); }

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

// 16 bytes of first in lane 0 and of second in lane 1.
inline __m256i LoadRowPair(const uint8_t *first, const uint8_t *second) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(second)), 1);
}

// 3- and 4-byte rows, 32 pixels per block in four registers of 8. A byte
// shuffle puts each pixel's B, G, R, G in its 32-bit lane, and every sum of a
// pixel is then one byte multiply-add and one word multiply-add of that lane:
//   s  = 6 (19 B + 9 G) + 13 (23 R + 41 G) = 299 R + 587 G + 114 B
//   Cb = 40 (125 B - 53 G) + 26 (-65 R - 46 G)
//   Cr = 271 (-3 B - 6 G) + 40 (125 R - 64 G)
// No 16-bit sum saturates: each lies within -28305..31875. Chroma is taken
// only for the even pixels, gathered two registers to one, so that it costs
// half the lanes; t = floor(s / 8) and both roundings are those above.
namespace pixel_lanes {

// 3-byte pixels take two loads a register anyway, so register k holds pixels
// 4 k.. in lane 0 and 16 + 4 k.. in lane 1, which the packs leave in order. A
// 4-byte register is one whole load of pixels 8 k..; its luma then takes one
// permutation of 32-bit lanes, and its chroma one byte shuffle.
template <int BytesPerPixel>
constexpr bool kPacksInOrder = BytesPerPixel == 3;

alignas(32) constexpr int8_t kBgrg4[32] = {0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13,
                                           0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13};
alignas(32) constexpr int8_t kBgrg3[32] = {0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10,
                                           0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10};
// The last lane of a 3-byte block is loaded 4 bytes early, so as not to pass
// the block's end; its pixels start at byte 4.
alignas(32) constexpr int8_t kBgrg3Last[32] = {0, 1, 2, 1, 3, 4, 5, 4, 6,  7,  8,  7,  9,  10, 11, 10,
                                               4, 5, 6, 5, 7, 8, 9, 8, 10, 11, 12, 11, 13, 14, 15, 14};
// After the permutation of quadwords the Cb bytes of a 4-byte block are in
// lane 0, 2 from lane 0 of the pack then 2 from lane 1 and so on; the Cr
// bytes the same in lane 1.
alignas(16) constexpr int8_t kChromaOrder[16] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};

inline Vec LoadPattern(const int8_t (&pattern)[32]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(pattern));
}

// Register k of the block at block, as B, G, R, G lanes.
template <int BytesPerPixel>
inline Vec PixelLanes(const uint8_t *block, int k) {
    if constexpr (BytesPerPixel == 4) {
        return Shuffle(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 * k)), LoadPattern(kBgrg4));
    } else if (k < 3) {
        return Shuffle(LoadRowPair(block + 12 * k, block + 48 + 12 * k), LoadPattern(kBgrg3));
    } else {
        return Shuffle(LoadRowPair(block + 36, block + 80), LoadPattern(kBgrg3Last));
    }
}

inline Vec LaneWeights(int b, int g, int r, int g2) {
    return Set32(static_cast<int>((static_cast<uint32_t>(b) & 0xFF) | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                                  (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g2) & 0xFF) << 24));
}

// A lane's B, G, R, G bytes to the sum of both products.
inline Vec LaneSum(Vec bgrg, Vec byteWeights, Vec wordWeights) {
    return _mm256_madd_epi16(_mm256_maddubs_epi16(bgrg, byteWeights), wordWeights);
}

// The even pixels of a and b: 32-bit lanes 0 and 2 of a, then of b, within
// each 128-bit lane.
inline Vec EvenLanes(Vec a, Vec b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}

template <int BytesPerPixel, ChromaSamples kChroma>
inline void ConvertBlock(const uint8_t *pixels, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    const Vec lumaBytes = LaneWeights(19, 9, 23, 41);
    const Vec lumaWords = Set32Pair(6, 13);
    Vec lanes[4];
    Vec t[4];
    for (int k = 0; k < 4; ++k) {
        lanes[k] = PixelLanes<BytesPerPixel>(pixels, k);
        t[k] = Srli32<3>(LaneSum(lanes[k], lumaBytes, lumaWords));
    }
    Vec luma = _mm256_packus_epi16(ScaleLuma(Pack32Unsigned(t[0], t[1])), ScaleLuma(Pack32Unsigned(t[2], t[3])));
    luma = _mm256_add_epi8(luma, _mm256_set1_epi8(16));
    if constexpr (!kPacksInOrder<BytesPerPixel>) {
        // The packs leave 32-bit lane 4 l + k with the bytes of pixels 8 k + 4 l.
        luma = _mm256_permutevar8x32_epi32(luma, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(y), luma);
    if constexpr (kChroma == ChromaSamples::EvenPixels) {
        const Vec even01 = EvenLanes(lanes[0], lanes[1]);
        const Vec even23 = EvenLanes(lanes[2], lanes[3]);
        const Vec blueBytes = LaneWeights(125, -53, -65, -46);
        const Vec blueWords = Set32Pair(40, 26);
        const Vec redBytes = LaneWeights(-3, -6, 125, -64);
        const Vec redWords = Set32Pair(271, 40);
        Vec blue = Pack32(CompressChroma<1>(LaneSum(even01, blueBytes, blueWords)),
                          CompressChroma<1>(LaneSum(even23, blueBytes, blueWords)));
        Vec red = Pack32(CompressChroma<1>(LaneSum(even01, redBytes, redWords)),
                         CompressChroma<1>(LaneSum(even23, redBytes, redWords)));
        Vec bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(blue, red), 0xD8);
        if constexpr (!kPacksInOrder<BytesPerPixel>) {
            bytes = Shuffle(bytes, Pattern(kChromaOrder));
        }
        bytes = _mm256_add_epi8(bytes, _mm256_set1_epi8(44));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cb), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cr), _mm256_extracti128_si256(bytes, 1));
    }
}

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    constexpr int kPixels = 32;
    // Luma-only rows have no chroma planes to step through; x is even.
    auto chromaAt = [](uint8_t *plane, int x) { return kChroma == ChromaSamples::None ? nullptr : plane + x / 2; };
    int x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        ConvertBlock<BytesPerPixel, kChroma>(pixels + BytesPerPixel * x, y + x, chromaAt(cb, x), chromaAt(cr, x));
    }
    if (x < width) {
        narrow::ConvertRow<BytesPerPixel, kChroma>(pixels + BytesPerPixel * x, width - x, y + x, chromaAt(cb, x),
                                                   chromaAt(cr, x));
    }
}

template <int BytesPerPixel>
void ChromaRow(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertRow<BytesPerPixel, ChromaSamples::EvenPixels>(pixels, width, y, cb, cr);
}

template <int BytesPerPixel>
void LumaRow(const uint8_t *pixels, int width, uint8_t *y) {
    ConvertRow<BytesPerPixel, ChromaSamples::None>(pixels, width, y, nullptr, nullptr);
}

}  // namespace pixel_lanes

// Four registers of four 4-byte columns each, transposed: column k of
// register j lands in 32-bit lane j of columns[k], in each 128-bit lane.
inline void TransposeColumns(__m256i r0, __m256i r1, __m256i r2, __m256i r3, __m256i (&columns)[4]) {
    __m256i low01 = _mm256_unpacklo_epi32(r0, r1);
    __m256i low23 = _mm256_unpacklo_epi32(r2, r3);
    __m256i high01 = _mm256_unpackhi_epi32(r0, r1);
    __m256i high23 = _mm256_unpackhi_epi32(r2, r3);
    columns[0] = _mm256_unpacklo_epi64(low01, low23);
    columns[1] = _mm256_unpackhi_epi64(low01, low23);
    columns[2] = _mm256_unpacklo_epi64(high01, high23);
    columns[3] = _mm256_unpackhi_epi64(high01, high23);
}

// Rows j (lane 0) and j + 4 (lane 1) of four registers, four 4-byte columns
// each, into the four tiles the columns belong to: tile k takes column k of
// the eight rows, 32 bytes in order at rowOffset.
inline void TransposeIntoFourTiles(__m256i r0, __m256i r1, __m256i r2, __m256i r3, uint8_t *tiles, int rowOffset) {
    __m256i columns[4];
    TransposeColumns(r0, r1, r2, r3, columns);
    for (int k = 0; k < 4; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(tiles + k * kTileBytes + rowOffset), columns[k]);
    }
}

// Four tiles per step of 16 columns, half a tile's rows at a time.
void TileLumaHalves(const uint8_t *band, uint8_t *tiles) {
    static_assert(kFrameWidth % 16 == 0, "the steps cover the line");
    constexpr int kRows = kBandLines / 2;
    for (int column = 0; column < kFrameWidth; column += 16, tiles += 4 * kTileBytes) {
        for (int line = 0; line < kBandLines; line += kRows) {
            const uint8_t *row = band + line * kFrameWidth + column;
            const uint8_t *lower = row + 4 * kFrameWidth;
            TransposeIntoFourTiles(LoadRowPair(row, lower), LoadRowPair(row + kFrameWidth, lower + kFrameWidth),
                                   LoadRowPair(row + 2 * kFrameWidth, lower + 2 * kFrameWidth),
                                   LoadRowPair(row + 3 * kFrameWidth, lower + 3 * kFrameWidth), tiles, line * 4);
        }
    }
}

// Tiles that start 16 bytes past a 32-byte boundary, as a frame 16 bytes into
// a page does: their aligned 32-byte pieces are rows 4..11 of a tile, and rows
// 12..15 of a tile with rows 0..3 of the next, which whole stores then write
// without straddling cache lines. The first tile's rows 0..3 and the last
// one's rows 12..15 take 16 bytes each.
void TileLumaOffsetHalves(const uint8_t *band, uint8_t *tiles) {
    constexpr int kW = kFrameWidth;
    for (int line = 0; line < 4; ++line) {
        std::memcpy(tiles + 4 * line, band + line * kW, 4);
    }
    for (int column = 0; column < kW; column += 16) {
        uint8_t *group = tiles + column / 4 * kTileBytes;
        const uint8_t *row = band + column;
        TransposeIntoFourTiles(LoadRowPair(row + 4 * kW, row + 8 * kW), LoadRowPair(row + 5 * kW, row + 9 * kW),
                               LoadRowPair(row + 6 * kW, row + 10 * kW), LoadRowPair(row + 7 * kW, row + 11 * kW),
                               group, 16);
        // Lane 1 takes the next tile's columns: the 16 bytes from 4 columns
        // on, which for the last step run 4 bytes into the next row.
        __m256i columns[4];
        TransposeColumns(LoadRowPair(row + 12 * kW, row + 4), LoadRowPair(row + 13 * kW, row + kW + 4),
                         LoadRowPair(row + 14 * kW, row + 2 * kW + 4), LoadRowPair(row + 15 * kW, row + 3 * kW + 4),
                         columns);
        const bool lastStep = column + 16 == kW;
        for (int k = 0; k < 4; ++k) {
            uint8_t *at = group + k * kTileBytes + 48;
            if (lastStep && k == 3) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm256_castsi256_si128(columns[k]));
            } else {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), columns[k]);
            }
        }
    }
}

void TileLumaWide(const uint8_t *band, uint8_t *tiles) {
    if (reinterpret_cast<uintptr_t>(tiles) % 32 == 16) {
        TileLumaOffsetHalves(band, tiles);
    } else {
        TileLumaHalves(band, tiles);
    }
}

// The entries of eight tiles at rowOffset: rows upperRow.. of upper (Cb,
// Cr) in lane 0 and rows lowerRow.. of lower in lane 1, four each, lane 1
// from shift chroma columns further on.
struct ChromaRows {
    const uint8_t *cb;
    const uint8_t *cr;
};

// Kept inline by force: GCC leaves it out of line, which made the chroma
// tiling 1.35 times as slow.
[[gnu::always_inline]] inline void TransposeEntries(ChromaRows upper, ChromaRows lower, int shift, uint8_t *tiles,
                                                    int rowOffset) {
    __m256i low[4];
    __m256i high[4];
    for (int j = 0; j < 4; ++j) {
        const int at = j * kChromaWidth;
        __m256i blue = LoadRowPair(upper.cb + at, lower.cb + at + shift);
        __m256i red = LoadRowPair(upper.cr + at, lower.cr + at + shift);
        low[j] = _mm256_unpacklo_epi16(blue, red);
        high[j] = _mm256_unpackhi_epi16(blue, red);
    }
    TransposeIntoFourTiles(low[0], low[1], low[2], low[3], tiles, rowOffset);
    TransposeIntoFourTiles(high[0], high[1], high[2], high[3], tiles + 4 * kTileBytes, rowOffset);
}

// Eight tiles per step of 16 chroma columns, half a tile's entries at a
// time; the last 8 of the 360 columns take the 128-bit step.
void TileChromaHalves(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                      uint8_t *tiles) {
    constexpr int kHalf = 4 * kChromaWidth;
    int column = 0;
    for (; column + 16 <= kChromaWidth; column += 16, tiles += 8 * kTileBytes) {
        const ChromaRows even{cbEven + column, crEven + column};
        const ChromaRows odd{cbOdd + column, crOdd + column};
        TransposeEntries(even, {even.cb + kHalf, even.cr + kHalf}, 0, tiles, 0);
        TransposeEntries(odd, {odd.cb + kHalf, odd.cr + kHalf}, 0, tiles, kChromaLines * 4);
    }
    narrow::TileChromaFrom(cbEven, crEven, cbOdd, crOdd, tiles, column);
}

// Tiles 16 bytes past a 32-byte boundary, as for the luma: entries 4..11 of
// a tile, and entries 12..15 of a tile with entries 0..3 of the next, two
// chroma columns further on. The first tile's entries 0..3 go one by one;
// the 128-bit step writes the last tiles whole.
void TileChromaOffsetHalves(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                            uint8_t *tiles) {
    constexpr int kHalf = 4 * kChromaWidth;
    for (int entry = 0; entry < 4; ++entry) {
        const int at = entry * kChromaWidth;
        const uint8_t bytes[4] = {cbEven[at], cbEven[at + 1], crEven[at], crEven[at + 1]};
        std::memcpy(tiles + 4 * entry, bytes, 4);
    }
    int column = 0;
    for (; column + 16 <= kChromaWidth; column += 16, tiles += 8 * kTileBytes) {
        const ChromaRows even{cbEven + column, crEven + column};
        const ChromaRows odd{cbOdd + column, crOdd + column};
        TransposeEntries({even.cb + kHalf, even.cr + kHalf}, odd, 0, tiles, 16);
        TransposeEntries({odd.cb + kHalf, odd.cr + kHalf}, even, 2, tiles, 48);
    }
    narrow::TileChromaFrom(cbEven, crEven, cbOdd, crOdd, tiles, column);
}

void TileChromaWide(const uint8_t *cbEven, const uint8_t *crEven, const uint8_t *cbOdd, const uint8_t *crOdd,
                    uint8_t *tiles) {
    if (reinterpret_cast<uintptr_t>(tiles) % 32 == 16) {
        TileChromaOffsetHalves(cbEven, crEven, cbOdd, crOdd, tiles);
    } else {
        TileChromaHalves(cbEven, crEven, cbOdd, crOdd, tiles);
    }
}

const RowKernels kKernels = {
    SimdLevel::Avx2,
    {ChromaRow<2>, pixel_lanes::ChromaRow<3>, pixel_lanes::ChromaRow<4>},
    {LumaRow<2>, pixel_lanes::LumaRow<3>, pixel_lanes::LumaRow<4>},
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
