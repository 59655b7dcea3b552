// The row kernels on WebAssembly's 128-bit vectors: 16 pixels per step, the
// same arithmetic as the x86 128-bit level. Each lane operation maps onto one
// SIMD128 instruction, or, where WebAssembly has none, onto a few whose
// results are exactly those of the x86 one (noted at each).
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_WASM_SIMD128)

#include <wasm_simd128.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace wasm128 {
namespace {

using Vec = v128_t;
constexpr int kLanes = 1;

inline Vec Load16(const uint8_t *at) { return wasm_v128_load(at); }
inline Vec Load8(const uint8_t *at) { return wasm_v128_load64_zero(at); }
inline void Store16(uint8_t *at, Vec v) { wasm_v128_store(at, v); }
inline Vec LoadLanes(const uint8_t *at, int) { return Load16(at); }
inline Vec Pattern(const int8_t (&pattern)[16]) { return wasm_v128_load(pattern); }
// An index of 16 or more gives 0, as the patterns' -128 does on x86.
inline Vec Shuffle(Vec v, Vec pattern) { return wasm_i8x16_swizzle(v, pattern); }
inline Vec UnpackLow64(Vec a, Vec b) { return wasm_i64x2_shuffle(a, b, 0, 2); }
inline Vec UnpackHigh64(Vec a, Vec b) { return wasm_i64x2_shuffle(a, b, 1, 3); }
inline Vec UnpackLow8(Vec a, Vec b) {
    return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Vec UnpackHigh8(Vec a, Vec b) {
    return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
inline Vec UnpackLow16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline Vec UnpackHigh16(Vec a, Vec b) { return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline Vec UnpackLow32(Vec a, Vec b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline Vec UnpackHigh32(Vec a, Vec b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
inline Vec Pack32(Vec a, Vec b) { return wasm_i16x8_narrow_i32x4(a, b); }
inline Vec Set16(int value) { return wasm_i16x8_splat(static_cast<int16_t>(value)); }
inline Vec Set16Bytes(int low, int high) { return Set16((high << 8) | (low & 0xFF)); }
inline Vec Set32(int value) { return wasm_i32x4_splat(value); }
inline Vec Set32Pair(int low, int high) {
    return Set32(static_cast<int>((static_cast<unsigned>(high) << 16) | (low & 0xFFFF)));
}
// Unsigned bytes times signed bytes, each pair's two products added with
// signed saturation. Every product fits 16 bits, so the lane products of the
// zero- and sign-extended bytes are exact.
inline Vec MulAddBytes(Vec pixels, Vec weights) {
    const Vec evenPixels = wasm_v128_and(pixels, wasm_i16x8_splat(0x00FF));
    const Vec oddPixels = wasm_u16x8_shr(pixels, 8);
    const Vec evenWeights = wasm_i16x8_shr(wasm_i16x8_shl(weights, 8), 8);
    const Vec oddWeights = wasm_i16x8_shr(weights, 8);
    return wasm_i16x8_add_sat(wasm_i16x8_mul(evenPixels, evenWeights), wasm_i16x8_mul(oddPixels, oddWeights));
}
inline Vec MulAdd16(Vec a, Vec b) { return wasm_i32x4_dot_i16x8(a, b); }
inline Vec Add16(Vec a, Vec b) { return wasm_i16x8_add(a, b); }
inline Vec Add32(Vec a, Vec b) { return wasm_i32x4_add(a, b); }
inline Vec SubSatU16(Vec a, Vec b) { return wasm_u16x8_sub_sat(a, b); }
// The high halves of the full 32-bit products.
inline Vec MulHighU16(Vec a, Vec b) {
    return wasm_i16x8_shuffle(wasm_u32x4_extmul_low_u16x8(a, b), wasm_u32x4_extmul_high_u16x8(a, b), 1, 3, 5, 7, 9, 11,
                              13, 15);
}
inline Vec MulLow16(Vec a, Vec b) { return wasm_i16x8_mul(a, b); }
// The low 32 bits of each 64-bit lane, multiplied to 64 bits.
inline Vec MulU32(Vec a, Vec b) {
    return wasm_u64x2_extmul_low_u32x4(wasm_i32x4_shuffle(a, a, 0, 2, 0, 2), wasm_i32x4_shuffle(b, b, 0, 2, 0, 2));
}
inline Vec And(Vec a, Vec b) { return wasm_v128_and(a, b); }
inline Vec Or(Vec a, Vec b) { return wasm_v128_or(a, b); }
inline Vec BlendOddDwords(Vec even, Vec odd) { return wasm_i32x4_shuffle(even, odd, 0, 5, 2, 7); }
inline Vec SetFloat(float value) { return wasm_f32x4_splat(value); }
inline Vec ToFloat(Vec v) { return wasm_f32x4_convert_i32x4(v); }
inline Vec MulFloat(Vec a, Vec b) { return wasm_f32x4_mul(a, b); }
// Saturating where x86 gives 0x80000000; the quotients are far inside the range.
inline Vec TruncateToInt32(Vec v) { return wasm_i32x4_trunc_sat_f32x4(v); }
template <int N>
inline Vec Srli16(Vec v) {
    return wasm_u16x8_shr(v, N);
}
template <int N>
inline Vec Srli32(Vec v) {
    return wasm_u32x4_shr(v, N);
}
template <int N>
inline Vec Slli32(Vec v) {
    return wasm_i32x4_shl(v, N);
}
template <int N>
inline Vec Srli64(Vec v) {
    return wasm_u64x2_shr(v, N);
}

// 16-bit values of pixels 0..7 and 8..15, less bias, to 16 bytes.
inline void StorePacked(Vec a, Vec b, int bias, uint8_t *out) {
    Store16(out, wasm_i8x16_add(wasm_u8x16_narrow_i16x8(a, b), wasm_i8x16_splat(static_cast<int8_t>(bias))));
}

// Luma of pixels 0..7 and 8..15, less 16, to 16 bytes.
inline void StoreLuma(Vec a, Vec b, uint8_t *y) { StorePacked(a, b, 16, y); }

// Chroma less 44 of the even pixels of both groups to 8 bytes of each plane.
inline void StoreChroma(Vec cbA, Vec cbB, Vec crA, Vec crB, uint8_t *cb, uint8_t *cr) {
    Vec bytes = wasm_i8x16_add(wasm_u8x16_narrow_i16x8(Pack32(cbA, cbB), Pack32(crA, crB)), wasm_i8x16_splat(44));
    wasm_v128_store64_lane(cb, bytes, 0);
    wasm_v128_store64_lane(cr, bytes, 1);
}

constexpr SimdLevel kLevel = SimdLevel::WasmSimd128;

#include "still/row_kernels_set128.inl"

}  // namespace
}  // namespace wasm128

const RowKernels *WasmSimd128RowKernels() { return &wasm128::kKernels; }

}  // namespace nuv

#endif
