// What the row kernels need of the stored pixels: the colour of one pixel,
// and the widening of a source row to a frame line on the scaling path.
#ifndef NUVUTILS_STILL_ROW_CONVERSION_H
#define NUVUTILS_STILL_ROW_CONVERSION_H

#include <cstdint>

namespace nuv {

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// The colour of one stored Targa pixel of 2, 3 or 4 bytes. Two bytes hold
// 5 bits each of blue, green and red from the low bit up (bit 15 ignored), each
// widened by three zero bits; three and four bytes are blue, green, red (and a
// fourth byte that has no bearing on the colour).
constexpr Rgb PixelColour(const uint8_t *pixel, int32_t bytesPerPixel) {
    if (bytesPerPixel == 2) {
        uint32_t v = pixel[0] | (static_cast<uint32_t>(pixel[1]) << 8);
        return Rgb{static_cast<uint8_t>(((v >> 10) & 0x1F) << 3), static_cast<uint8_t>(((v >> 5) & 0x1F) << 3),
                   static_cast<uint8_t>((v & 0x1F) << 3)};
    }
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

// The source column that each of the 720 frame columns shows, from the
// per-column repeat counts (which add up to 720; 0 drops a column).
void BuildColumnSources(const uint16_t *columnRepeat, int32_t columns, uint16_t *columnSource);

// Spare bytes that a source row and a frame line have beyond their last
// pixel, for the widening to read and write whole words and registers.
constexpr int32_t kRowSpareBytes = 16;

// One frame line of 720 stored pixels from a stored source row: frame column
// x is source pixel columnSource[x].
void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnSource, int32_t bytesPerPixel, uint8_t *line);

// The widening as byte shuffles: the line in chunks of 16 bytes (8 pixels of
// 2 bytes, 4 of 3 or 4 bytes), each from a 16-byte window of the source row
// starting at firstSource. Usable when every chunk's pixels lie within its
// window, as when the source is not much wider than the frame.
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
