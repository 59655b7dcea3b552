// The decoder's tiled frame: a luma area of 720 x H bytes followed by a chroma
// area of 360 x H bytes, both in 64-byte tiles four pixels wide. A luma tile
// holds 16 lines of 4 Y bytes; a chroma tile spans a pair of bands (32 lines)
// and holds, per pair of lines, the Cb of pixels 4g..4g+1 and 4g+2..4g+3, then
// their Cr. Tiles run left to right, bands (pairs of bands) top to bottom.
#ifndef NUVUTILS_STILL_OUTPUT_TILING_H
#define NUVUTILS_STILL_OUTPUT_TILING_H

#include "nuvUtils.h"
#include "still/row_kernels.h"
#include "still/still_state.h"

namespace nuv {

// Appends band pair number pair in the state's band buffers (index 0 the even
// band) to the luma and chroma streams in tiled order, luma first, with the
// kernels' tiling. The first pair gives each stream the size of its whole
// area, so neither grows again. 0; -3 when the luma stream cannot grow
// (nothing of the pair's chroma written); -4 when the chroma stream cannot
// grow. With the state's Frame set, the tiles go to their places in it
// instead, which cannot fail.
UtilStatus WriteBandPair(StillState &state, const RowKernels &kernels, int32_t pair);

}  // namespace nuv

#endif
