// The 4-bit row kernel on 512-bit registers: 64 pairs per step; rows shorter
// than a step go through the AVX2 kernel.
#include "osd/osd_rows.h"

#if defined(NUVUTILS_HAVE_AVX512)

#include "cpu/avx512_intrinsics.h"

namespace nuv {
namespace avx512 {
namespace {

// 64 input bytes (pairs) to 64 chosen pixels, one per byte lane (see
// OsdRowTables::leftKeys).
__m512i ChoosePixels(__m512i leftKeys, __m512i shown, __m512i pairs) {
    const __m512i left = _mm512_and_si512(_mm512_srli_epi16(pairs, 4), _mm512_set1_epi8(0x0F));
    const __m512i keyed = _mm512_xor_si512(pairs, _mm512_shuffle_epi8(leftKeys, left));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(_mm512_shuffle_epi8(shown, keyed)), left, keyed);
}

__m512i PackPixelPairs(__m512i pixels) { return _mm512_maddubs_epi16(pixels, _mm512_set1_epi16(0x0110)); }

void SplitFourBitRows512(const OsdRowTables &tables, const FieldRows &rows) {
    if (rows.outBytes < 64) {
        Avx2OsdRowKernels()->fourBitRows(tables, rows);
        return;
    }
    // The shuffles look up within each 128-bit lane, so every lane holds the tables.
    const __m512i leftKeys =
        _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.leftKeys)));
    const __m512i shown = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.shown)));
    // Packing works per lane: lane l holds output bytes 8 l to 8 l + 7 of the
    // first half, then of the second; the permutation puts them in order.
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    // The last block ends at the row's end and may overlap the one before,
    // which it writes again with the same bytes.
    const std::size_t outBytes = rows.outBytes;
    ForEachFieldRow(rows, [leftKeys, shown, order, outBytes](const uint8_t *in, uint8_t *out) {
        for (std::size_t block = 0; block < outBytes; block += 64) {
            const std::size_t k = block + 64 <= outBytes ? block : outBytes - 64;
            const __m512i first = _mm512_loadu_si512(in + 2 * k);
            const __m512i second = _mm512_loadu_si512(in + 2 * k + 64);
            const __m512i packed = _mm512_packus_epi16(PackPixelPairs(ChoosePixels(leftKeys, shown, first)),
                                                       PackPixelPairs(ChoosePixels(leftKeys, shown, second)));
            _mm512_storeu_si512(out + k, _mm512_permutexvar_epi64(order, packed));
        }
    });
}

const OsdRowKernels kKernels = {SimdLevel::Avx512, SplitFourBitRows512};

}  // namespace
}  // namespace avx512

const OsdRowKernels *Avx512OsdRowKernels() { return &avx512::kKernels; }

}  // namespace nuv

#endif
