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

__m256i ChoosePixels(__m256i hidden, __m256i pairs) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i left = _mm256_and_si256(_mm256_srli_epi16(pairs, 4), nibble);
    const __m256i right = _mm256_and_si256(pairs, nibble);
    const __m256i takeRight =
        _mm256_andnot_si256(_mm256_shuffle_epi8(hidden, right), _mm256_shuffle_epi8(hidden, left));
    return _mm256_blendv_epi8(left, right, takeRight);
}

__m256i PackPixelPairs(__m256i pixels) { return _mm256_maddubs_epi16(pixels, _mm256_set1_epi16(0x0110)); }

void SplitFourBitRow256(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes) {
    if (outBytes < 32) {
        narrow::SplitFourBitRow128(tables, in, out, outBytes);
        return;
    }
    // The shuffles look up within each 128-bit half, so both halves hold the table.
    const __m256i hidden =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.hidden)));
    // The last block ends at the row's end and may overlap the one before,
    // which it writes again with the same bytes.
    for (std::size_t block = 0; block < outBytes; block += 32) {
        const std::size_t k = block + 32 <= outBytes ? block : outBytes - 32;
        // Packing works per half, so the first register takes input bytes 0-15
        // and 32-47, the second 16-31 and 48-63: the packed bytes come out in order.
        const __m256i first = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(in + 2 * k + 32),
                                                  reinterpret_cast<const __m128i *>(in + 2 * k));
        const __m256i second = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(in + 2 * k + 48),
                                                   reinterpret_cast<const __m128i *>(in + 2 * k + 16));
        const __m256i packed = _mm256_packus_epi16(PackPixelPairs(ChoosePixels(hidden, first)),
                                                   PackPixelPairs(ChoosePixels(hidden, second)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), packed);
    }
}

const OsdRowKernels kKernels = {SimdLevel::Avx2, SplitFourBitRow256};

}  // namespace
}  // namespace avx2

const OsdRowKernels *Avx2OsdRowKernels() { return &avx2::kKernels; }

}  // namespace nuv

#endif
