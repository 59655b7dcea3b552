/*
 * Expands and converts one row pixel by pixel: ExpandRow repeats or drops stored pixels, and
 * ConvertLine turns a frame line into luma and, on request, half-width chroma.
 */
#include "still/row_conversion.h"

#include <cstring>

#include "frame/rgb_to_ycbcr.h"
#include "still/still_state.h"

namespace nuv {

void ExpandRow(const uint8_t *sourceRow, const uint16_t *columnRepeat, int32_t columns, int32_t bytesPerPixel,
               uint8_t *line) {
    const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel);
    for (int32_t c = 0; c < columns; ++c) {
        const uint8_t *pixel = sourceRow + static_cast<std::size_t>(c) * pixelBytes;
        for (uint16_t copy = 0; copy < columnRepeat[c]; ++copy) {
            std::memcpy(line, pixel, pixelBytes);
            line += pixelBytes;
        }
    }
}

void ConvertLine(const uint8_t *pixels, int32_t bytesPerPixel, uint8_t *luma, uint8_t *cb, uint8_t *cr) {
    for (int32_t x = 0; x < kFrameWidth; ++x) {
        Rgb colour = PixelColour(pixels + x * bytesPerPixel, bytesPerPixel);
        YCbCr converted = RgbToYCbCr(colour.r, colour.g, colour.b, ColorVariant::Still);
        luma[x] = converted.y;
        // Chroma comes from the even pixel alone, without averaging: pixel 6 fills sample 3, pixel
        // 7 none. A null cb skips both planes, so cr is not touched.
        if (cb != nullptr && x % 2 == 0) {
            cb[x / 2] = converted.cb;
            cr[x / 2] = converted.cr;
        }
    }
}

}  // namespace nuv
