#include "still/output_tiling.h"

namespace nuv {

namespace {

constexpr int32_t kTileWidth = 4;
constexpr int32_t kColumnGroups = kFrameWidth / kTileWidth;  // 180
constexpr int32_t kChromaRows = kBandLines / 2;

// One band's luma, tile by tile: each tile's 16 lines, 4 bytes each.
bool WriteLumaBand(MemStream &luma, const uint8_t *band) {
    for (int32_t g = 0; g < kColumnGroups; ++g) {
        for (int32_t r = 0; r < kBandLines; ++r) {
            if (luma.Write(band + kFrameWidth * r + kTileWidth * g, 4) != 4) {
                return false;
            }
        }
    }
    return true;
}

// The 8 chroma entries of one band within column group g.
bool WriteChromaRows(MemStream &chroma, const uint8_t *cb, const uint8_t *cr, int32_t g) {
    for (int32_t r = 0; r < kChromaRows; ++r) {
        int32_t at = kChromaWidth * r + 2 * g;
        const uint8_t entry[4] = {cb[at], cb[at + 1], cr[at], cr[at + 1]};
        if (chroma.Write(entry, 4) != 4) {
            return false;
        }
    }
    return true;
}

}  // namespace

UtilStatus WriteBandPair(StillState &state) {
    const WorkBuffers &buffers = state.Buffers;
    if (!WriteLumaBand(*state.LumaStream, buffers.LumaBand[0]) ||
        !WriteLumaBand(*state.LumaStream, buffers.LumaBand[1])) {
        return -3;
    }
    // Chroma tiles span both bands of the pair: the even band's 8 rows, then
    // the odd band's, column group by column group.
    for (int32_t g = 0; g < kColumnGroups; ++g) {
        if (!WriteChromaRows(*state.ChromaStream, buffers.CbBand[0], buffers.CrBand[0], g) ||
            !WriteChromaRows(*state.ChromaStream, buffers.CbBand[1], buffers.CrBand[1], g)) {
            return -4;
        }
    }
    return 0;
}

}  // namespace nuv
