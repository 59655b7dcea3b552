// The 256-bit lane operations that the AVX2 and the AVX-VNNI row kernels
// share, included inside a kernel file's namespace after it defines Vec as
// __m256i.

inline Vec Set16(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }
inline Vec Set32(int value) { return _mm256_set1_epi32(value); }
inline Vec SubSatU16(Vec a, Vec b) { return _mm256_subs_epu16(a, b); }
inline Vec MulHighU16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
inline Vec Pack32(Vec a, Vec b) { return _mm256_packs_epi32(a, b); }
inline Vec SetFloat(float value) { return _mm256_castps_si256(_mm256_set1_ps(value)); }
inline Vec ToFloat(Vec v) { return _mm256_castps_si256(_mm256_cvtepi32_ps(v)); }
inline Vec TruncateToInt32(Vec v) { return _mm256_cvttps_epi32(_mm256_castsi256_ps(v)); }
inline Vec MulAddFloat(Vec a, Vec b, Vec c) {
    return _mm256_castps_si256(_mm256_fmadd_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _mm256_castsi256_ps(c)));
}
template <int N>
inline Vec Srli16(Vec v) {
    return _mm256_srli_epi16(v, N);
}
template <int N>
inline Vec Srli32(Vec v) {
    return _mm256_srli_epi32(v, N);
}
template <int N>
inline Vec Slli32(Vec v) {
    return _mm256_slli_epi32(v, N);
}
