// The row kernels on 64-bit ARM's 128-bit NEON registers: 16 pixels per step,
// the same arithmetic as the x86 128-bit level. Each lane operation maps onto
// one NEON instruction, or, where NEON has none, onto a few whose results are
// exactly those of the x86 one (noted at each).
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_NEON)

#include <arm_neon.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace neon {
namespace {

// One register type for the shared code; each operation views its lanes as it needs.
using Vec = uint8x16_t;
constexpr int kLanes = 1;

inline uint16x8_t U16(Vec v) { return vreinterpretq_u16_u8(v); }
inline int16x8_t S16(Vec v) { return vreinterpretq_s16_u8(v); }
inline uint32x4_t U32(Vec v) { return vreinterpretq_u32_u8(v); }
inline int32x4_t S32(Vec v) { return vreinterpretq_s32_u8(v); }
inline uint64x2_t U64(Vec v) { return vreinterpretq_u64_u8(v); }
inline float32x4_t F32(Vec v) { return vreinterpretq_f32_u8(v); }
inline Vec Bytes(uint16x8_t v) { return vreinterpretq_u8_u16(v); }
inline Vec Bytes(int16x8_t v) { return vreinterpretq_u8_s16(v); }
inline Vec Bytes(uint32x4_t v) { return vreinterpretq_u8_u32(v); }
inline Vec Bytes(int32x4_t v) { return vreinterpretq_u8_s32(v); }
inline Vec Bytes(uint64x2_t v) { return vreinterpretq_u8_u64(v); }
inline Vec Bytes(float32x4_t v) { return vreinterpretq_u8_f32(v); }

inline Vec Load16(const uint8_t *at) { return vld1q_u8(at); }
inline Vec Load8(const uint8_t *at) { return vcombine_u8(vld1_u8(at), vdup_n_u8(0)); }
inline void Store16(uint8_t *at, Vec v) { vst1q_u8(at, v); }
inline Vec LoadLanes(const uint8_t *at, int) { return Load16(at); }
inline Vec Pattern(const int8_t (&pattern)[16]) { return vreinterpretq_u8_s8(vld1q_s8(pattern)); }
// An index of 16 or more gives 0, as the patterns' -128 does on x86.
inline Vec Shuffle(Vec v, Vec pattern) { return vqtbl1q_u8(v, pattern); }
inline Vec UnpackLow64(Vec a, Vec b) { return Bytes(vzip1q_u64(U64(a), U64(b))); }
inline Vec UnpackHigh64(Vec a, Vec b) { return Bytes(vzip2q_u64(U64(a), U64(b))); }
inline Vec UnpackLow8(Vec a, Vec b) { return vzip1q_u8(a, b); }
inline Vec UnpackHigh8(Vec a, Vec b) { return vzip2q_u8(a, b); }
inline Vec UnpackLow16(Vec a, Vec b) { return Bytes(vzip1q_u16(U16(a), U16(b))); }
inline Vec UnpackHigh16(Vec a, Vec b) { return Bytes(vzip2q_u16(U16(a), U16(b))); }
inline Vec UnpackLow32(Vec a, Vec b) { return Bytes(vzip1q_u32(U32(a), U32(b))); }
inline Vec UnpackHigh32(Vec a, Vec b) { return Bytes(vzip2q_u32(U32(a), U32(b))); }
inline Vec Pack32(Vec a, Vec b) { return Bytes(vcombine_s16(vqmovn_s32(S32(a)), vqmovn_s32(S32(b)))); }
inline Vec Set16(int value) { return Bytes(vdupq_n_s16(static_cast<int16_t>(value))); }
inline Vec Set16Bytes(int low, int high) { return Set16((high << 8) | (low & 0xFF)); }
inline Vec Set32(int value) { return Bytes(vdupq_n_s32(value)); }
inline Vec Set32Pair(int low, int high) {
    return Set32(static_cast<int>((static_cast<unsigned>(high) << 16) | (low & 0xFFFF)));
}
// Unsigned bytes times signed bytes, each pair's two products added with
// signed saturation. Every product fits 16 bits, so the lane products of the
// zero- and sign-extended bytes are exact.
inline Vec MulAddBytes(Vec pixels, Vec weights) {
    const int16x8_t evenPixels = vreinterpretq_s16_u16(vandq_u16(U16(pixels), vdupq_n_u16(0x00FF)));
    const int16x8_t oddPixels = vreinterpretq_s16_u16(vshrq_n_u16(U16(pixels), 8));
    const int16x8_t evenWeights = vshrq_n_s16(vshlq_n_s16(S16(weights), 8), 8);
    const int16x8_t oddWeights = vshrq_n_s16(S16(weights), 8);
    return Bytes(vqaddq_s16(vmulq_s16(evenPixels, evenWeights), vmulq_s16(oddPixels, oddWeights)));
}
// Products of 16-bit lanes, added in pairs to 32 bits (wrapping, as on x86).
inline Vec MulAdd16(Vec a, Vec b) {
    const int32x4_t low = vmull_s16(vget_low_s16(S16(a)), vget_low_s16(S16(b)));
    const int32x4_t high = vmull_high_s16(S16(a), S16(b));
    return Bytes(vpaddq_s32(low, high));
}
inline Vec Add16(Vec a, Vec b) { return Bytes(vaddq_u16(U16(a), U16(b))); }
inline Vec Add32(Vec a, Vec b) { return Bytes(vaddq_u32(U32(a), U32(b))); }
inline Vec SubSatU16(Vec a, Vec b) { return Bytes(vqsubq_u16(U16(a), U16(b))); }
// The high halves of the full 32-bit products.
inline Vec MulHighU16(Vec a, Vec b) {
    const uint32x4_t low = vmull_u16(vget_low_u16(U16(a)), vget_low_u16(U16(b)));
    const uint32x4_t high = vmull_high_u16(U16(a), U16(b));
    return Bytes(vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)));
}
inline Vec MulLow16(Vec a, Vec b) { return Bytes(vmulq_u16(U16(a), U16(b))); }
// The low 32 bits of each 64-bit lane, multiplied to 64 bits.
inline Vec MulU32(Vec a, Vec b) { return Bytes(vmull_u32(vmovn_u64(U64(a)), vmovn_u64(U64(b)))); }
inline Vec And(Vec a, Vec b) { return vandq_u8(a, b); }
inline Vec Or(Vec a, Vec b) { return vorrq_u8(a, b); }
inline Vec BlendOddDwords(Vec even, Vec odd) {
    const uint32x4_t oddLanes = vreinterpretq_u32_u64(vdupq_n_u64(0xFFFFFFFF00000000u));
    return Bytes(vbslq_u32(oddLanes, U32(odd), U32(even)));
}
inline Vec SetFloat(float value) { return Bytes(vdupq_n_f32(value)); }
inline Vec ToFloat(Vec v) { return Bytes(vcvtq_f32_s32(S32(v))); }
inline Vec MulFloat(Vec a, Vec b) { return Bytes(vmulq_f32(F32(a), F32(b))); }
// Saturating where x86 gives 0x80000000; the quotients are far inside the range.
inline Vec TruncateToInt32(Vec v) { return Bytes(vcvtq_s32_f32(F32(v))); }
template <int N>
inline Vec Srli16(Vec v) {
    return Bytes(vshrq_n_u16(U16(v), N));
}
template <int N>
inline Vec Srli32(Vec v) {
    return Bytes(vshrq_n_u32(U32(v), N));
}
template <int N>
inline Vec Slli32(Vec v) {
    return Bytes(vshlq_n_u32(U32(v), N));
}
template <int N>
inline Vec Srli64(Vec v) {
    return Bytes(vshrq_n_u64(U64(v), N));
}

// Signed 16-bit values of two registers to 16 bytes, saturated to 0..255.
inline Vec PackUnsigned(Vec a, Vec b) { return vcombine_u8(vqmovun_s16(S16(a)), vqmovun_s16(S16(b))); }

// 16-bit values of pixels 0..7 and 8..15, less bias, to 16 bytes.
inline void StorePacked(Vec a, Vec b, int bias, uint8_t *out) {
    Store16(out, vaddq_u8(PackUnsigned(a, b), vdupq_n_u8(static_cast<uint8_t>(bias))));
}

// Luma of pixels 0..7 and 8..15, less 16, to 16 bytes.
inline void StoreLuma(Vec a, Vec b, uint8_t *y) { StorePacked(a, b, 16, y); }

// Chroma less 44 of the even pixels of both groups to 8 bytes of each plane.
inline void StoreChroma(Vec cbA, Vec cbB, Vec crA, Vec crB, uint8_t *cb, uint8_t *cr) {
    const Vec bytes = vaddq_u8(PackUnsigned(Pack32(cbA, cbB), Pack32(crA, crB)), vdupq_n_u8(44));
    vst1_u8(cb, vget_low_u8(bytes));
    vst1_u8(cr, vget_high_u8(bytes));
}

constexpr SimdLevel kLevel = SimdLevel::Neon;

#include "still/row_kernels_set128.inl"

}  // namespace
}  // namespace neon

const RowKernels *NeonRowKernels() { return &neon::kKernels; }

}  // namespace nuv

#endif
