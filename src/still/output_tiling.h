// The decoder's tiled frame: a luma area of 720 x H bytes followed by a chroma
// area of 360 x H bytes, both in 64-byte tiles four pixels wide. A luma tile
// holds 16 lines of 4 Y bytes; a chroma tile spans a pair of bands (32 lines)
// and holds, per pair of lines, the Cb of pixels 4g..4g+1 and 4g+2..4g+3, then
// their Cr. Tiles run left to right, bands (pairs of bands) top to bottom.
#ifndef NUVUTILS_STILL_OUTPUT_TILING_H
#define NUVUTILS_STILL_OUTPUT_TILING_H

#include <cstdint>

#include "still/row_kernels.h"
#include "still/still_state.h"

namespace nuv {

// Tiles band pair number pair of the band buffers (index 0 the even band)
// into its places in frame, a frame of targetHeight lines, with the kernels'
// tiling.
void WriteBandPair(const BandBuffers &bands, const RowKernels &kernels, int32_t pair, int targetHeight, uint8_t *frame);

}  // namespace nuv

#endif
