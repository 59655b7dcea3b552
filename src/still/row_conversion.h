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

// One frame line of 720 stored pixels from a stored source row: frame column
// x is source pixel columnSource[x]. Both the row and the line have one spare
// byte beyond their last pixel, which may be read and written.
void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnSource, int32_t bytesPerPixel, uint8_t *line);

}  // namespace nuv

#endif
