// The colour of one stored Targa pixel, as the scalar row kernels decode it.
#ifndef NUVUTILS_STILL_PIXEL_DECODING_H
#define NUVUTILS_STILL_PIXEL_DECODING_H

#include <cstdint>

#include "format/colour.h"
#include "format/little_endian.h"

namespace nuv {

using nuvformat::Rgb;

// A pixel of 2, 3 or 4 bytes. Two bytes hold 5 bits each of blue, green and
// red from the low bit up (bit 15 ignored), each widened by three zero bits;
// three and four bytes are blue, green, red (and a fourth byte that has no
// bearing on the colour).
constexpr Rgb PixelColour(const uint8_t *pixel, int32_t bytesPerPixel) {
    if (bytesPerPixel == 2) {
        const uint32_t v = nuvformat::LoadLe16(pixel);
        return Rgb{static_cast<uint8_t>(((v >> 10) & 0x1F) << 3), static_cast<uint8_t>(((v >> 5) & 0x1F) << 3),
                   static_cast<uint8_t>((v & 0x1F) << 3)};
    }
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

}  // namespace nuv

#endif
