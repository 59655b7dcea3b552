// The whole kernel set of a level on 128-bit registers, written once: a kernel
// file includes this inside its own namespace after the lane operations
// (row_kernels_ops128.inl or its own) and kLevel, its SimdLevel. Rows shorter
// than a block go through a zero-padded copy.

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr);

#include "still/row_kernels_simd.inl"
#include "still/row_kernels_tiles128.inl"

template <int BytesPerPixel, ChromaSamples kChroma>
void ConvertTail(const uint8_t *pixels, int width, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    ConvertPadded<BytesPerPixel, kChroma>(pixels, width, y, cb, cr);
}

const RowKernels kKernels = {
    kLevel,
    {ChromaRow<2>, ChromaRow<3>, ChromaRow<4>},
    {LumaRow<2>, LumaRow<3>, LumaRow<4>},
    TileLuma,
    TileChroma,
    {FullChromaRow<2>, FullChromaRow<3>, FullChromaRow<4>},
    GatherBytes,
    16,
};
