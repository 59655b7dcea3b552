// The table that maps output bytes to source bytes on the scaling path, built
// once per call and read by the row kernels (row_kernels.h): the widening or
// narrowing of a stored source row to a frame line of 720 stored pixels, and
// the widening of a row converted at its own width into a frame line and a
// chroma row. Its tables stay unset until built: they take about 8 KB, which
// a call that needs none of them should not spend time clearing.
#ifndef NUVUTILS_STILL_COLUMN_MAPS_H
#define NUVUTILS_STILL_COLUMN_MAPS_H

#include <cstdint>

#include "still/frame_geometry.h"

namespace nuv {

constexpr int32_t kMaxGatherBytes = kFrameWidth * kMaxBytesPerPixel;
constexpr int32_t kMinGatherChunkBytes = 16;
// A chunk's bytes come from at most two windows.
constexpr int32_t kMaxGatherWindows = 2;
constexpr int32_t kMaxGatherChunks = kMaxGatherBytes / kMinGatherChunkBytes;

// count output bytes, each a copy of one source byte:
//   out[i] = source[map[i / unit] * unit + i % unit]
// for a map of source units (pixels of unit bytes, or single bytes). The
// kernels move chunks of chunkBytes output bytes (16 or 64, their register):
// chunk c is written at output byte chunkStart[c], each byte shuffled from
// one of `windows` windows of chunkBytes source bytes at windowStart[c][w]
// by that window's pattern (0x80 in the others'). A chunk holds as many
// bytes as its windows reach, the bytes behind them are written again by the
// next chunk, and the last ends at count. The first `chunks` chunks cover
// the bytes before `covered`; the rest go one by one. No window reaches past
// the readable bytes given to the builder.
struct ByteGather {
    const uint16_t *map = nullptr;
    int32_t unit = 0;
    int32_t count = 0;
    int32_t chunkBytes = 0;
    int32_t windows = 0;
    int32_t chunks = 0;
    int32_t covered = 0;
    int32_t chunkStart[kMaxGatherChunks];
    int32_t windowStart[kMaxGatherChunks][kMaxGatherWindows];
    // Chunk c's window w pattern at (c * kMaxGatherWindows + w) * chunkBytes.
    alignas(64) uint8_t patterns[kMaxGatherWindows * kMaxGatherBytes];
};

// The gather of count bytes (at most kMaxGatherBytes) through map (which the
// table keeps a pointer to) in chunks of chunkBytes (a multiple of 16, at most
// 64), from a source of which readableBytes can be read.
void BuildByteGather(const uint16_t *map, int32_t unit, int32_t count, int32_t chunkBytes, int64_t readableBytes,
                     ByteGather &gather);

// The output bytes from first on, one by one.
inline void GatherBytesFrom(const uint8_t *source, const ByteGather &gather, int32_t first, uint8_t *out) {
    int32_t i = first;
    int32_t unit = i / gather.unit;
    int32_t byte = i % gather.unit;
    for (; i < gather.count; ++i) {
        out[i] = source[static_cast<int64_t>(gather.map[unit]) * gather.unit + byte];
        if (++byte == gather.unit) {
            byte = 0;
            ++unit;
        }
    }
}

// The output bytes that the chunks leave.
inline void GatherRemainingBytes(const uint8_t *source, const ByteGather &gather, uint8_t *out) {
    GatherBytesFrom(source, gather, gather.covered, out);
}

}  // namespace nuv

#endif
