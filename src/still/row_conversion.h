// Row functions of the band conversion: each handles one line and knows
// nothing of images, bands or orientation. This is the scalar reference that
// defines every output byte.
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

// Builds one frame line of 720 pixels at line from a stored source row: source
// column c is copied columnRepeat[c] times (0 drops it). The counts add up to
// 720.
void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnRepeat, int32_t columns, int32_t bytesPerPixel,
               uint8_t *line);

// Converts one frame line of 720 stored pixels: 720 luma bytes to luma, and,
// when cb and cr are not null, the chroma of every even pixel (360 samples
// each), the top-left pixel of each 2 x 2 block standing for the block.
void ConvertLine(const uint8_t *pixels, int32_t bytesPerPixel, uint8_t *luma, uint8_t *cb, uint8_t *cr);

}  // namespace nuv

#endif
