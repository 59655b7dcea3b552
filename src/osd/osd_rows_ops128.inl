// The 4-bit row kernel on 128-bit registers, included into the namespace of
// each file built for a vector instruction set (SSE4.1 instructions and up).

// 16 input bytes (pairs) to 16 chosen pixels, one per byte lane (see
// OsdRowTables::leftKeys).
struct ChoosePixels {
    __m128i leftKeys;
    __m128i shown;

    __m128i operator()(__m128i pairs) const {
        const __m128i left = _mm_and_si128(_mm_srli_epi16(pairs, 4), _mm_set1_epi8(0x0F));
        const __m128i keyed = _mm_xor_si128(pairs, _mm_shuffle_epi8(leftKeys, left));
        return _mm_blendv_epi8(left, keyed, _mm_shuffle_epi8(shown, keyed));
    }
};

// The same where every pair keeps its left pixel (OsdRowTables::keepsLeft).
struct KeepLeftPixels {
    __m128i operator()(__m128i pairs) const { return _mm_and_si128(_mm_srli_epi16(pairs, 4), _mm_set1_epi8(0x0F)); }
};

// Pixels in byte lanes 2k and 2k + 1 to 16 x pixel 2k + pixel 2k + 1 in 16-bit lane k.
inline __m128i PackPixelPairs(__m128i pixels) { return _mm_maddubs_epi16(pixels, _mm_set1_epi16(0x0110)); }

template <typename Choose>
void SplitRows128(const FieldRows &rows, Choose choose) {
    const std::size_t outBytes = rows.outBytes;
    ForEachFieldRow(rows, [choose, outBytes](const uint8_t *in, uint8_t *out) {
        if (outBytes >= 16) {
            // The last block ends at the row's end and may overlap the one
            // before, which it writes again with the same bytes.
            for (std::size_t block = 0; block < outBytes; block += 16) {
                const std::size_t k = block + 16 <= outBytes ? block : outBytes - 16;
                const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * k));
                const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * k + 16));
                const __m128i packed = _mm_packus_epi16(PackPixelPairs(choose(first)), PackPixelPairs(choose(second)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), packed);
            }
            return;
        }
        for (std::size_t k = 0; k + 4 <= outBytes; k += 4) {
            const __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 2 * k));
            const __m128i packed = PackPixelPairs(choose(pairs));
            const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
            std::memcpy(out + k, &four, 4);
        }
    });
}

void SplitFourBitRows128(const OsdRowTables &tables, const FieldRows &rows) {
    if (tables.keepsLeft) {
        SplitRows128(rows, KeepLeftPixels{});
        return;
    }
    SplitRows128(rows, ChoosePixels{_mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.leftKeys)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.shown))});
}
