#include "still/column_maps.h"

#include <algorithm>
#include <cstring>

namespace nuv {

namespace {

// One chunk's sources and its cover by windows.
struct ChunkCover {
    int64_t sources[64];
    int32_t window[64];  // the window of each byte, -1 where none reaches it
    int64_t windowStart[kMaxGatherWindows];
    int32_t windows;
};

// Covers the chunk's bytes: each window starts at the lowest source not yet
// covered (moved back where it would pass the readable bytes) and takes every
// byte within it, as long as a chunk has windows. On points of a line, taking
// the lowest first needs the fewest windows. Returns the length of the run
// from the chunk's start that the windows cover.
int32_t Cover(ChunkCover &cover, int32_t bytes, int32_t chunkBytes, int64_t readableBytes) {
    int64_t lowest = INT64_MAX;
    for (int32_t i = 0; i < bytes; ++i) {
        cover.window[i] = -1;
        lowest = std::min(lowest, cover.sources[i]);
    }
    cover.windows = 0;
    while (lowest != INT64_MAX && cover.windows < kMaxGatherWindows) {
        const int64_t start = std::min(lowest, readableBytes - chunkBytes);
        if (start < 0) {
            break;
        }
        cover.windowStart[cover.windows] = start;
        lowest = INT64_MAX;
        for (int32_t i = 0; i < bytes; ++i) {
            if (cover.window[i] < 0) {
                if (cover.sources[i] < start + chunkBytes) {
                    cover.window[i] = cover.windows;
                } else {
                    lowest = std::min(lowest, cover.sources[i]);
                }
            }
        }
        ++cover.windows;
    }
    int32_t run = 0;
    while (run < bytes && cover.window[run] >= 0) {
        ++run;
    }
    return run;
}

// Chunk c from output byte first: as many of its bytes as two windows reach,
// whole units unless all of them; all of them for the last chunk. Returns
// how many, 0 when not even one unit fits.
int32_t BuildChunk(ByteGather &gather, int32_t c, int32_t first, bool last, int64_t readableBytes) {
    const int32_t chunkBytes = gather.chunkBytes;
    const int32_t unit = gather.unit;
    ChunkCover cover;
    int32_t at = first / unit;
    int32_t byte = first % unit;
    for (int32_t i = 0; i < chunkBytes; ++i) {
        cover.sources[i] = static_cast<int64_t>(gather.map[at]) * unit + byte;
        if (++byte == unit) {
            byte = 0;
            ++at;
        }
    }
    int32_t bytes = Cover(cover, chunkBytes, chunkBytes, readableBytes);
    if (bytes < chunkBytes) {
        // The windows reach the bytes before the first they miss; the chunk
        // keeps the whole units among them.
        bytes = last ? 0 : bytes - bytes % unit;
        if (bytes == 0) {
            return 0;
        }
    }
    int32_t windows = 0;
    uint8_t *patterns = gather.patterns + static_cast<int64_t>(c) * kMaxGatherWindows * chunkBytes;
    std::memset(patterns, 0x80, std::size_t{kMaxGatherWindows} * static_cast<uint32_t>(chunkBytes));
    for (int32_t i = 0; i < bytes; ++i) {
        const int32_t w = cover.window[i];
        patterns[w * chunkBytes + i] = static_cast<uint8_t>(cover.sources[i] - cover.windowStart[w]);
        windows = std::max(windows, w + 1);
    }
    // A window the chunk leaves unused reads its first one again and adds
    // nothing, so every chunk runs the same steps.
    for (int32_t w = 0; w < kMaxGatherWindows; ++w) {
        gather.windowStart[c][w] = static_cast<int32_t>(cover.windowStart[w < windows ? w : 0]);
    }
    gather.chunkStart[c] = first;
    gather.windows = std::max(gather.windows, windows);
    return bytes;
}

}  // namespace

void BuildByteGather(const uint16_t *map, int32_t unit, int32_t count, int32_t chunkBytes, int64_t readableBytes,
                     ByteGather &gather) {
    gather.map = map;
    gather.unit = unit;
    gather.count = count;
    gather.chunkBytes = chunkBytes;
    gather.windows = 1;
    gather.chunks = 0;
    gather.covered = 0;
    if (chunkBytes < kMinGatherChunkBytes || chunkBytes > 64) {
        return;
    }
    const int32_t maxChunks = kMaxGatherBytes / chunkBytes;
    while (gather.covered < count && count >= chunkBytes && gather.chunks < maxChunks) {
        // The last chunk ends at count, writing again what the one before wrote.
        const bool last = gather.covered + chunkBytes >= count;
        const int32_t first = last ? count - chunkBytes : gather.covered;
        const int32_t bytes = BuildChunk(gather, gather.chunks, first, last, readableBytes);
        if (bytes == 0) {
            return;
        }
        ++gather.chunks;
        gather.covered = first + bytes;
    }
}

}  // namespace nuv
