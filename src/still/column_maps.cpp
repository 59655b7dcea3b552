#include "still/column_maps.h"

#include <algorithm>
#include <cstring>

namespace nuv {

void BuildByteWidening(const uint16_t *sources, int32_t count, ByteWidening &widening) {
    widening.count = count;
    std::memcpy(widening.sources, sources, static_cast<size_t>(count) * sizeof sources[0]);
    widening.chunks = 0;
    for (int32_t chunk = 0; chunk < count / 16; ++chunk) {
        const uint16_t *chunkSources = sources + 16 * chunk;
        const auto [lowest, highest] = std::minmax_element(chunkSources, chunkSources + 16);
        if (*highest - *lowest >= 16) {
            return;
        }
        for (int32_t i = 0; i < 16; ++i) {
            widening.pattern[chunk][i] = static_cast<uint8_t>(chunkSources[i] - *lowest);
        }
        widening.firstSource[chunk] = *lowest;
        widening.chunks = chunk + 1;
    }
}

void BuildColumnGather(const uint16_t *columnSource, int32_t bytesPerPixel, ColumnGather &gather) {
    gather.chunkPixels = bytesPerPixel == 2 ? 8 : 4;
    gather.chunks = kFrameWidth / gather.chunkPixels;
    gather.usable = false;
    const int32_t half = gather.chunkPixels / 2;
    for (int32_t chunk = 0; chunk < gather.chunks; ++chunk) {
        for (int32_t window = 0; window < 2; ++window) {
            const uint16_t *sources = columnSource + chunk * gather.chunkPixels + window * half;
            const uint16_t lowest = *std::min_element(sources, sources + half);
            uint8_t *pattern = gather.pattern[chunk][window];
            std::memset(pattern, 0x80, 16);
            for (int32_t i = 0; i < half; ++i) {
                const int32_t offset = (sources[i] - lowest) * bytesPerPixel;
                if (offset + bytesPerPixel > 16) {
                    return;
                }
                for (int32_t b = 0; b < bytesPerPixel; ++b) {
                    pattern[(window * half + i) * bytesPerPixel + b] = static_cast<uint8_t>(offset + b);
                }
            }
            gather.windowSource[chunk][window] = lowest;
        }
    }
    gather.usable = true;
}

}  // namespace nuv
