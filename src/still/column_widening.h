// The widening of a stored source row to a frame line of 720 stored pixels on
// the scaling path: which source column each frame column shows, the scalar
// widening, and the same as byte shuffles for the vector kernels.
#ifndef NUVUTILS_STILL_COLUMN_WIDENING_H
#define NUVUTILS_STILL_COLUMN_WIDENING_H

#include <cstdint>

namespace nuv {

// The stored column that each of the 720 frame columns shows, from the
// per-picture-column repeat counts (which add up to 720; 0 drops a column).
// A row stored right to left holds picture column c at stored column
// columns - 1 - c.
void BuildColumnSources(const uint16_t *columnRepeat, int32_t columns, bool rightToLeft, uint16_t *columnSource);

// Spare bytes that a source row and a frame line have beyond their last
// pixel, for the widening to read and write whole words and registers.
constexpr int32_t kRowSpareBytes = 16;

// One frame line of 720 stored pixels from a stored source row: frame column
// x is stored pixel columnSource[x].
void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnSource, int32_t bytesPerPixel, uint8_t *line);

// The widening as byte shuffles: the line in chunks of 16 bytes (8 pixels of
// 2 bytes, 4 of 3 or 4 bytes), each from a 16-byte window of the source row
// starting at the chunk's lowest stored column, firstSource. Usable when every
// chunk's pixels lie within its window, as when the source is not much wider
// than the frame.
constexpr int32_t kMaxShuffleChunks = 180;  // 720 / 4
struct ColumnShuffle {
    bool usable = false;
    int32_t chunkPixels = 0;
    int32_t chunks = 0;
    uint16_t firstSource[kMaxShuffleChunks] = {};
    alignas(16) uint8_t pattern[kMaxShuffleChunks][16] = {};
};

void BuildColumnShuffle(const uint16_t *columnSource, int32_t bytesPerPixel, ColumnShuffle &shuffle);

}  // namespace nuv

#endif
