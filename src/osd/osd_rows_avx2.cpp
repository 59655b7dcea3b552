// The 4-bit row kernel on 256-bit registers: 32 pairs per step; rows shorter
// than a step go through the same kernel on 128-bit registers.
#include "osd/osd_rows.h"

#if defined(NUVUTILS_HAVE_AVX2)

#include <immintrin.h>

#include <cstring>

namespace nuv {
namespace avx2 {
namespace {

namespace narrow {

#include "osd/osd_rows_ops128.inl"

}  // namespace narrow

// 32 input bytes (pairs) to 32 chosen pixels, one per byte lane (see
// OsdRowTables::leftKeys).
struct ChoosePixels {
    __m256i leftKeys;
    __m256i shown;

    __m256i operator()(__m256i pairs) const {
        const __m256i left = _mm256_and_si256(_mm256_srli_epi16(pairs, 4), _mm256_set1_epi8(0x0F));
        const __m256i keyed = _mm256_xor_si256(pairs, _mm256_shuffle_epi8(leftKeys, left));
        return _mm256_blendv_epi8(left, keyed, _mm256_shuffle_epi8(shown, keyed));
    }
};

// The same where every pair keeps its left pixel (OsdRowTables::keepsLeft).
struct KeepLeftPixels {
    __m256i operator()(__m256i pairs) const {
        return _mm256_and_si256(_mm256_srli_epi16(pairs, 4), _mm256_set1_epi8(0x0F));
    }
};

__m256i PackPixelPairs(__m256i pixels) { return _mm256_maddubs_epi16(pixels, _mm256_set1_epi16(0x0110)); }

// 32 output bytes at out from the 64 input bytes at in.
template <typename Choose>
inline void SplitBlock(Choose choose, const uint8_t *in, uint8_t *out) {
    // Packing works per half, so the first register takes input bytes 0-15
    // and 32-47, the second 16-31 and 48-63: the packed bytes come out in order.
    const __m256i first =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(in + 32), reinterpret_cast<const __m128i *>(in));
    const __m256i second =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(in + 48), reinterpret_cast<const __m128i *>(in + 16));
    const __m256i packed = _mm256_packus_epi16(PackPixelPairs(choose(first)), PackPixelPairs(choose(second)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), packed);
}

template <typename Choose>
void SplitRows256(const FieldRows &rows, Choose choose) {
    // The last block of a row ends at the row's end and may overlap the one
    // before, which it writes again with the same bytes.
    const std::size_t last = rows.outBytes - 32;
    ForEachFieldRow(rows, [choose, last](const uint8_t *in, uint8_t *out) {
        for (std::size_t k = 0; k < last; k += 32) {
            SplitBlock(choose, in + 2 * k, out + k);
        }
        SplitBlock(choose, in + 2 * last, out + last);
    });
}

void SplitFourBitRows256(const OsdRowTables &tables, const FieldRows &rows) {
    if (rows.outBytes < 32) {
        narrow::SplitFourBitRows128(tables, rows);
        return;
    }
    if (tables.keepsLeft) {
        SplitRows256(rows, KeepLeftPixels{});
        return;
    }
    // The shuffles look up within each 128-bit half, so both halves hold the tables.
    SplitRows256(
        rows,
        ChoosePixels{_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.leftKeys))),
                     _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.shown)))});
}

const OsdRowKernels kKernels = {SimdLevel::Avx2, SplitFourBitRows256};

}  // namespace
}  // namespace avx2

const OsdRowKernels *Avx2OsdRowKernels() { return &avx2::kKernels; }

}  // namespace nuv

#endif
