// The lane operations of the row kernels on 128-bit registers, included
// inside a kernel file's namespace before row_kernels_simd.inl and
// row_kernels_tiles128.inl.

using Vec = __m128i;
constexpr int kLanes = 1;

inline Vec Load16(const uint8_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
inline Vec Load8(const uint8_t *at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)); }
inline void Store16(uint8_t *at, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v); }
inline Vec LoadLanes(const uint8_t *at, int) { return Load16(at); }
inline Vec Pattern(const int8_t (&pattern)[16]) { return _mm_load_si128(reinterpret_cast<const __m128i *>(pattern)); }
inline Vec Shuffle(Vec v, Vec pattern) { return _mm_shuffle_epi8(v, pattern); }
inline Vec UnpackLow64(Vec a, Vec b) { return _mm_unpacklo_epi64(a, b); }
inline Vec UnpackHigh64(Vec a, Vec b) { return _mm_unpackhi_epi64(a, b); }
inline Vec UnpackLow8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
inline Vec UnpackHigh8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
inline Vec UnpackLow16(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
inline Vec UnpackHigh16(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
inline Vec UnpackLow32(Vec a, Vec b) { return _mm_unpacklo_epi32(a, b); }
inline Vec UnpackHigh32(Vec a, Vec b) { return _mm_unpackhi_epi32(a, b); }
inline Vec Pack32(Vec a, Vec b) { return _mm_packs_epi32(a, b); }
inline Vec Set16(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
inline Vec Set16Bytes(int low, int high) { return Set16((high << 8) | (low & 0xFF)); }
inline Vec Set32(int value) { return _mm_set1_epi32(value); }
inline Vec Set32Pair(int low, int high) {
    return Set32(static_cast<int>((static_cast<unsigned>(high) << 16) | (low & 0xFFFF)));
}
inline Vec MulAddBytes(Vec pixels, Vec weights) { return _mm_maddubs_epi16(pixels, weights); }
inline Vec MulAdd16(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
inline Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec SubSatU16(Vec a, Vec b) { return _mm_subs_epu16(a, b); }
inline Vec MulHighU16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
inline Vec MulLow16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
inline Vec MulU32(Vec a, Vec b) { return _mm_mul_epu32(a, b); }
inline Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec BlendOddDwords(Vec even, Vec odd) { return _mm_blend_epi16(even, odd, 0xCC); }
inline Vec SetFloat(float value) { return _mm_castps_si128(_mm_set1_ps(value)); }
inline Vec ToFloat(Vec v) { return _mm_castps_si128(_mm_cvtepi32_ps(v)); }
inline Vec MulFloat(Vec a, Vec b) { return _mm_castps_si128(_mm_mul_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
inline Vec TruncateToInt32(Vec v) { return _mm_cvttps_epi32(_mm_castsi128_ps(v)); }
#if defined(__FMA__)
inline Vec MulAddFloat(Vec a, Vec b, Vec c) {
    return _mm_castps_si128(_mm_fmadd_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _mm_castsi128_ps(c)));
}
#endif
template <int N>
inline Vec Srli16(Vec v) {
    return _mm_srli_epi16(v, N);
}
template <int N>
inline Vec Srli32(Vec v) {
    return _mm_srli_epi32(v, N);
}
template <int N>
inline Vec Slli32(Vec v) {
    return _mm_slli_epi32(v, N);
}
template <int N>
inline Vec Srli64(Vec v) {
    return _mm_srli_epi64(v, N);
}

// 16-bit values of pixels 0..7 and 8..15, less bias, to 16 bytes.
inline void StorePacked(Vec a, Vec b, int bias, uint8_t *out) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_add_epi8(_mm_packus_epi16(a, b), _mm_set1_epi8(static_cast<char>(bias))));
}

// Luma of pixels 0..7 and 8..15, less 16, to 16 bytes.
inline void StoreLuma(Vec a, Vec b, uint8_t *y) { StorePacked(a, b, 16, y); }

// Chroma less 44 of the even pixels of both groups to 8 bytes of each plane.
inline void StoreChroma(Vec cbA, Vec cbB, Vec crA, Vec crB, uint8_t *cb, uint8_t *cr) {
    Vec bytes = _mm_add_epi8(_mm_packus_epi16(_mm_packs_epi32(cbA, cbB), _mm_packs_epi32(crA, crB)), _mm_set1_epi8(44));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(cb), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(cr), _mm_srli_si128(bytes, 8));
}
