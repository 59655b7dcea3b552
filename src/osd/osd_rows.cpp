#include "osd/osd_rows.h"

#include <cstring>

#if defined(NUVUTILS_OSD_SSSE3)
#include <immintrin.h>
#endif

#include "frame/cpu_features.h"
#include "osd/bitmap_info.h"

namespace nuv {

namespace {

uint8_t ChoosePixel(const TransparencyTable &transparency, int left, int right) {
    const bool leftHidden = transparency.levels[left] == kTransparentLevel;
    const bool rightHidden = transparency.levels[right] == kTransparentLevel;
    return static_cast<uint8_t>(leftHidden && !rightHidden ? right : left);
}

}  // namespace

void BuildOsdRowTables(const TransparencyTable &transparency, OsdRowTables *tables) {
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t pixel = ChoosePixel(transparency, byte >> 4, byte & 15);
        tables->fourBitHigh[byte] = static_cast<uint8_t>(pixel << 4);
        tables->fourBitLow[byte] = pixel;
    }
    uint8_t pairs[4];  // by pair, the left pixel in bit 1
    for (int pair = 0; pair < 4; ++pair) {
        pairs[pair] = ChoosePixel(transparency, pair >> 1, pair & 1);
    }
    for (int byte = 0; byte < 256; ++byte) {
        tables->oneBit[byte][0] = static_cast<uint8_t>(pairs[byte >> 6] << 4 | pairs[byte >> 4 & 3]);
        tables->oneBit[byte][1] = static_cast<uint8_t>(pairs[byte >> 2 & 3] << 4 | pairs[byte & 3]);
    }
    for (int index = 0; index < kOsdColorCount; ++index) {
        tables->hidden[index] = transparency.levels[index] == kTransparentLevel ? 0xFF : 0x00;
    }
}

void SplitFourBitRowScalar(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes) {
    for (std::size_t k = 0; k < outBytes; ++k) {
        out[k] = static_cast<uint8_t>(tables.fourBitHigh[in[2 * k]] | tables.fourBitLow[in[2 * k + 1]]);
    }
}

void SplitOneBitRow(const OsdRowTables &tables, const uint8_t *in, uint8_t *out, std::size_t outBytes) {
    for (std::size_t k = 0; k < outBytes / 2; ++k) {
        std::memcpy(out + 2 * k, tables.oneBit[in[k]], 2);
    }
}

#if defined(NUVUTILS_OSD_SSSE3)

namespace {

// 16 input bytes (pairs) to 16 chosen pixels, one per byte lane.
__attribute__((target("ssse3"))) __m128i ChoosePixels(__m128i hidden, __m128i pairs) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i left = _mm_and_si128(_mm_srli_epi16(pairs, 4), nibble);
    const __m128i right = _mm_and_si128(pairs, nibble);
    const __m128i takeRight = _mm_andnot_si128(_mm_shuffle_epi8(hidden, right), _mm_shuffle_epi8(hidden, left));
    return _mm_xor_si128(left, _mm_and_si128(_mm_xor_si128(left, right), takeRight));
}

// Pixels in byte lanes 2k and 2k + 1 to 16 x pixel 2k + pixel 2k + 1 in 16-bit lane k.
__attribute__((target("ssse3"))) __m128i PackPixelPairs(__m128i pixels) {
    return _mm_maddubs_epi16(pixels, _mm_set1_epi16(0x0110));
}

}  // namespace

__attribute__((target("ssse3"))) void SplitFourBitRowSsse3(const OsdRowTables &tables, const uint8_t *in,
                                                             uint8_t *out, std::size_t outBytes) {
    const __m128i hidden = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.hidden));
    if (outBytes >= 16) {
        // The last block ends at the row's end and may overlap the one before,
        // which it writes again with the same bytes.
        for (std::size_t block = 0; block < outBytes; block += 16) {
            const std::size_t k = block + 16 <= outBytes ? block : outBytes - 16;
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * k));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * k + 16));
            const __m128i packed = _mm_packus_epi16(PackPixelPairs(ChoosePixels(hidden, first)),
                                                    PackPixelPairs(ChoosePixels(hidden, second)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), packed);
        }
        return;
    }
    for (std::size_t k = 0; k + 4 <= outBytes; k += 4) {
        const __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 2 * k));
        const __m128i packed = PackPixelPairs(ChoosePixels(hidden, pairs));
        const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
        std::memcpy(out + k, &four, 4);
    }
}

#if defined(NUVUTILS_OSD_AVX2)

namespace {

__attribute__((target("avx2"))) __m256i ChoosePixels(__m256i hidden, __m256i pairs) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i left = _mm256_and_si256(_mm256_srli_epi16(pairs, 4), nibble);
    const __m256i right = _mm256_and_si256(pairs, nibble);
    const __m256i takeRight =
        _mm256_andnot_si256(_mm256_shuffle_epi8(hidden, right), _mm256_shuffle_epi8(hidden, left));
    return _mm256_xor_si256(left, _mm256_and_si256(_mm256_xor_si256(left, right), takeRight));
}

__attribute__((target("avx2"))) __m256i PackPixelPairs(__m256i pixels) {
    return _mm256_maddubs_epi16(pixels, _mm256_set1_epi16(0x0110));
}

}  // namespace

__attribute__((target("avx2"))) void SplitFourBitRowAvx2(const OsdRowTables &tables, const uint8_t *in,
                                                           uint8_t *out, std::size_t outBytes) {
    if (outBytes < 32) {
        SplitFourBitRowSsse3(tables, in, out, outBytes);
        return;
    }
    // The shuffles look up within each 128-bit half, so both halves hold the table.
    const __m256i hidden =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.hidden)));
    // The last block ends at the row's end and may overlap the one before,
    // which it writes again with the same bytes.
    for (std::size_t block = 0; block < outBytes; block += 32) {
        const std::size_t k = block + 32 <= outBytes ? block : outBytes - 32;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * k));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 2 * k + 32));
        // Packing works per half: output bytes 0-7, 16-23, 8-15, 24-31, put in order after.
        const __m256i packed = _mm256_packus_epi16(PackPixelPairs(ChoosePixels(hidden, first)),
                                                   PackPixelPairs(ChoosePixels(hidden, second)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), _mm256_permute4x64_epi64(packed, 0xD8));
    }
}

#endif

FourBitRowKernel SelectFourBitRowKernel() {
    switch (ActiveSimdLevel()) {
        case SimdLevel::Avx2:
#if defined(NUVUTILS_OSD_AVX2)
            return SplitFourBitRowAvx2;
#endif
        case SimdLevel::Sse41:
            return SplitFourBitRowSsse3;
        case SimdLevel::Scalar:
            break;
    }
    return SplitFourBitRowScalar;
}

#else

FourBitRowKernel SelectFourBitRowKernel() { return SplitFourBitRowScalar; }

#endif

}  // namespace nuv
