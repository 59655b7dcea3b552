#include "still/output_tiling.h"

namespace nuv {

void WriteBandPair(const BandBuffers &bands, const RowKernels &kernels, int32_t pair, int targetHeight,
                   uint8_t *frame) {
    uint8_t *luma = frame + pair * 2 * kBandBytes;
    uint8_t *chroma = frame + kFrameWidth * targetHeight + pair * kBandBytes;
    kernels.tileLuma(bands.luma[0], luma);
    kernels.tileLuma(bands.luma[1], luma + kBandBytes);
    // Chroma tiles span both bands of the pair: the even band's 8 rows, then
    // the odd band's, column group by column group.
    kernels.tileChroma(bands.cb[0], bands.cr[0], bands.cb[1], bands.cr[1], chroma);
}

}  // namespace nuv
