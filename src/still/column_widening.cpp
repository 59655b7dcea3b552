#include "still/column_widening.h"

#include <algorithm>
#include <cstring>

#include "still/frame_geometry.h"

namespace nuv {

namespace {

// Pixels move as whole words: a 3-byte pixel as 4 bytes, whose last byte the
// next pixel overwrites (and, after the last pixel, a spare byte takes).
template <int BytesPerPixel>
void ExpandPixels(const uint8_t *sourceRow, const uint16_t *columnSource, uint8_t *line) {
    constexpr int kMove = BytesPerPixel == 3 ? 4 : BytesPerPixel;
    for (int32_t x = 0; x < kFrameWidth; ++x) {
        uint8_t word[kMove];
        std::memcpy(word, sourceRow + columnSource[x] * BytesPerPixel, kMove);
        std::memcpy(line + x * BytesPerPixel, word, kMove);
    }
}

}  // namespace

void BuildColumnSources(const uint16_t *columnRepeat, int32_t columns, bool rightToLeft, uint16_t *columnSource) {
    int32_t x = 0;
    for (int32_t c = 0; c < columns && x < kFrameWidth; ++c) {
        const auto stored = static_cast<uint16_t>(rightToLeft ? columns - 1 - c : c);
        for (uint16_t copy = 0; copy < columnRepeat[c] && x < kFrameWidth; ++copy) {
            columnSource[x++] = stored;
        }
    }
}

void BuildColumnShuffle(const uint16_t *columnSource, int32_t bytesPerPixel, ColumnShuffle &shuffle) {
    shuffle.chunkPixels = bytesPerPixel == 2 ? 8 : 4;
    shuffle.chunks = kFrameWidth / shuffle.chunkPixels;
    shuffle.usable = false;
    for (int32_t chunk = 0; chunk < shuffle.chunks; ++chunk) {
        const uint16_t *sources = columnSource + chunk * shuffle.chunkPixels;
        // The window starts at the chunk's lowest column, so that a row read
        // right to left, whose columns fall within the chunk, is shuffled too.
        const uint16_t first = *std::min_element(sources, sources + shuffle.chunkPixels);
        uint8_t *pattern = shuffle.pattern[chunk];
        // Bytes past the chunk's pixels are zero; the next chunk overwrites them.
        std::memset(pattern, 0x80, 16);
        for (int32_t i = 0; i < shuffle.chunkPixels; ++i) {
            const int32_t offset = (sources[i] - first) * bytesPerPixel;
            if (offset + bytesPerPixel > 16) {
                return;
            }
            for (int32_t b = 0; b < bytesPerPixel; ++b) {
                pattern[i * bytesPerPixel + b] = static_cast<uint8_t>(offset + b);
            }
        }
        shuffle.firstSource[chunk] = first;
    }
    shuffle.usable = true;
}

void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnSource, int32_t bytesPerPixel, uint8_t *line) {
    switch (bytesPerPixel) {
        case 2:
            ExpandPixels<2>(sourceRow, columnSource, line);
            break;
        case 3:
            ExpandPixels<3>(sourceRow, columnSource, line);
            break;
        default:
            ExpandPixels<4>(sourceRow, columnSource, line);
            break;
    }
}

}  // namespace nuv
