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

UtilStatus WriteBandPair(StillState &state, const RowKernels &kernels) {
    const WorkBuffers &buffers = state.Buffers;
    uint8_t *tiles = nullptr;
    if (!Reserve(*state.LumaStream, kFrameWidth * state.TargetHeight, 2 * kBandBytes, &tiles)) {
        return -3;
    }
    kernels.tileLuma(buffers.LumaBand[0], tiles);
    kernels.tileLuma(buffers.LumaBand[1], tiles + kBandBytes);
    // Chroma tiles span both bands of the pair: the even band's 8 rows, then
    // the odd band's, column group by column group.
    if (!Reserve(*state.ChromaStream, kChromaWidth * state.TargetHeight, kBandBytes, &tiles)) {
        return -4;
    }
    kernels.tileChroma(buffers.CbBand[0], buffers.CrBand[0], buffers.CbBand[1], buffers.CrBand[1], tiles);
    return 0;
}

}  // namespace nuv
