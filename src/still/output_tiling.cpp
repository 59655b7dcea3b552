#include "still/output_tiling.h"

namespace nuv {

namespace {

// count bytes at the end of stream, which is sized for its whole area the
// first time; false when it cannot grow.
bool Reserve(MemStream &stream, int32_t area, int32_t count, uint8_t **tiles) {
    if (stream.Capacity < area && stream.SetCapacity(area) != 0) {
        return false;
    }
    return stream.AppendSpace(count, tiles);
}

}  // namespace

UtilStatus WriteBandPair(StillState &state, const RowKernels &kernels, int32_t pair) {
    const WorkBuffers &buffers = state.Buffers;
    uint8_t *luma = nullptr;
    uint8_t *chroma = nullptr;
    if (state.Frame != nullptr) {
        luma = state.Frame + pair * 2 * kBandBytes;
        chroma = state.Frame + kFrameWidth * state.TargetHeight + pair * kBandBytes;
    } else if (!Reserve(*state.LumaStream, kFrameWidth * state.TargetHeight, 2 * kBandBytes, &luma)) {
        return -3;
    }
    kernels.tileLuma(buffers.LumaBand[0], luma);
    kernels.tileLuma(buffers.LumaBand[1], luma + kBandBytes);
    if (state.Frame == nullptr &&
        !Reserve(*state.ChromaStream, kChromaWidth * state.TargetHeight, kBandBytes, &chroma)) {
        return -4;
    }
    // Chroma tiles span both bands of the pair: the even band's 8 rows, then
    // the odd band's, column group by column group.
    kernels.tileChroma(buffers.CbBand[0], buffers.CrBand[0], buffers.CbBand[1], buffers.CrBand[1], chroma);
    return 0;
}

}  // namespace nuv
