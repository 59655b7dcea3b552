// Tables that map the frame's columns to source bytes on the scaling path,
// built once per call and read by the vector row kernels (row_kernels.h).
// Their tables stay unset until built: they take 2 to 7 KB each, which a
// call that needs none of them should not spend time clearing.
#ifndef NUVUTILS_STILL_COLUMN_MAPS_H
#define NUVUTILS_STILL_COLUMN_MAPS_H

#include <cstdint>

#include "still/frame_geometry.h"

namespace nuv {

// Which source byte each output byte copies, for widening converted rows:
// output i is source[sources[i]]. The leading chunks of 16 output bytes whose
// sources lie within 16 bytes of each other also stand as byte shuffles of a
// 16-byte window from their lowest source, firstSource.
struct ByteWidening {
    int32_t count = 0;
    uint16_t sources[kFrameWidth];
    int32_t chunks = 0;
    uint16_t firstSource[kFrameWidth / 16];
    alignas(16) uint8_t pattern[kFrameWidth / 16][16];
};

// The widening of count output bytes (at most 720) from their sources.
void BuildByteWidening(const uint16_t *sources, int32_t count, ByteWidening &widening);

// The frame columns' pixels gathered from a source row wider than the frame:
// the line in chunks of 16 bytes as in ColumnShuffle, each chunk's first and
// second half of pixels from a 16-byte window of its own. Usable when each
// half's pixels lie within its window, as when the source is up to twice as
// wide as the frame (2-byte pixels), three times (4-byte) or four (3-byte).
struct ColumnGather {
    bool usable = false;
    int32_t chunkPixels = 0;
    int32_t chunks = 0;
    uint16_t windowSource[kFrameWidth / 4][2];
    alignas(16) uint8_t pattern[kFrameWidth / 4][2][16];
};

void BuildColumnGather(const uint16_t *columnSource, int32_t bytesPerPixel, ColumnGather &gather);

}  // namespace nuv

#endif
