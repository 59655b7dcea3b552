#include "still/column_maps.h"

#include <algorithm>
#include <cstring>

namespace nuv {

namespace {

// The windows of chunk c for the bytes bytes from output byte first: each
// starts at the lowest source not yet covered (moved back where it would pass
// the readable bytes) and takes every byte within it. False when the bytes
// need more windows than a chunk has.
bool CoverChunk(ByteGather &gather, int32_t c, int32_t first, int32_t bytes, int64_t readableBytes,
                int32_t *windowsUsed) {
    uint8_t *patterns = gather.patterns + static_cast<int64_t>(c) * kMaxGatherWindows * gather.chunkBytes;
    std::memset(patterns, 0x80, static_cast<std::size_t>(kMaxGatherWindows * gather.chunkBytes));
    int64_t sources[64];
    bool covered[64] = {};
    int32_t unit = first / gather.unit;
    int32_t byte = first % gather.unit;
    for (int32_t i = 0; i < bytes; ++i) {
        sources[i] = static_cast<int64_t>(gather.map[unit]) * gather.unit + byte;
        if (++byte == gather.unit) {
            byte = 0;
            ++unit;
        }
    }
    int32_t windows = 0;
    for (int32_t left = bytes; left > 0; ++windows) {
        if (windows == kMaxGatherWindows) {
            return false;
        }
        int64_t lowest = INT64_MAX;
        for (int32_t i = 0; i < bytes; ++i) {
            if (!covered[i]) {
                lowest = std::min(lowest, sources[i]);
            }
        }
        const int64_t start = std::min(lowest, readableBytes - gather.chunkBytes);
        if (start < 0) {
            return false;
        }
        gather.windowStart[c][windows] = static_cast<int32_t>(start);
        uint8_t *pattern = patterns + windows * gather.chunkBytes;
        for (int32_t i = 0; i < bytes; ++i) {
            if (!covered[i] && sources[i] < start + gather.chunkBytes) {
                pattern[i] = static_cast<uint8_t>(sources[i] - start);
                covered[i] = true;
                --left;
            }
        }
    }
    // A window the chunk leaves unused reads its first one again and adds
    // nothing, so every chunk runs the same steps.
    for (int32_t w = windows; w < kMaxGatherWindows; ++w) {
        gather.windowStart[c][w] = gather.windowStart[c][0];
    }
    *windowsUsed = windows;
    return true;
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
    const int32_t maxChunks = kMaxGatherWindows * kMaxGatherBytes / (kMaxGatherWindows * chunkBytes);
    while (gather.covered < count && count >= chunkBytes && gather.chunks < maxChunks) {
        const int32_t c = gather.chunks;
        // The last chunk ends at count, writing again what the one before wrote.
        const bool last = gather.covered + chunkBytes >= count;
        const int32_t first = last ? count - chunkBytes : gather.covered;
        // The longest run of whole units (or the whole chunk) that two windows reach.
        int32_t bytes = chunkBytes;
        int32_t windows = 0;
        while (bytes > 0 && !CoverChunk(gather, c, first, bytes, readableBytes, &windows)) {
            bytes = last ? 0 : (bytes % unit != 0 ? bytes - bytes % unit : bytes - unit);
        }
        if (bytes == 0) {
            return;
        }
        gather.chunkStart[c] = first;
        gather.windows = std::max(gather.windows, windows);
        gather.chunks = c + 1;
        gather.covered = first + bytes;
    }
}

}  // namespace nuv
