// The one rounding that takes a chroma sum to its sample in the vector row
// kernels that have a fused multiply-add.
#ifndef NUVUTILS_STILL_EXACT_CHROMA_H
#define NUVUTILS_STILL_EXACT_CHROMA_H

namespace nuv {

// trunc(S * kChromaScale + kChromaOffset), in single precision with one
// rounding, equals floor((S + 1280000) * 7 / 106250) for every
// colour-difference sum S that a colour gives, Cb and Cr alike (the scale is
// one step below the float nearest 7 / 106250, the offset one step above the
// float nearest 1280000 times that scale; found by search, and the tests try
// every colour). S itself converts exactly, as |S| < 2^24.
constexpr float kChromaScale = 0x1.1454a2p-14f;
constexpr float kChromaOffset = 0x1.515152p+6f;

}  // namespace nuv

#endif
