// The row kernels on 128-bit registers: 16 pixels per step.
#include "still/row_kernels.h"

#if defined(NUVUTILS_HAVE_SSE41)

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "still/exact_chroma.h"

namespace nuv {
namespace sse41 {
namespace {

#include "still/row_kernels_ops128.inl"

// Rows shorter than a block go through a zero-padded copy.
template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

#include "still/row_kernels_simd.inl"
#include "still/row_kernels_tiles128.inl"

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertPadded<BytesPerPixel, kChroma>(pixels, width, y, cb, cr);
}

const RowKernels kKernels = {
    SimdLevel::Sse41,
    {ChromaRow<2>, ChromaRow<3>, ChromaRow<4>},
    {LumaRow<2>, LumaRow<3>, LumaRow<4>},
    TileLuma,
    TileChroma,
    {FullChromaRow<2>, FullChromaRow<3>, FullChromaRow<4>},
    GatherBytes,
    16,
};

}  // namespace
}  // namespace sse41

const RowKernels *Sse41RowKernels() { return &sse41::kKernels; }

}  // namespace nuv

#endif
