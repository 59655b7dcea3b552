/*
 * Makes both refusals before the first write, so a failing call leaves the pixels untouched, then
 * blends neighbouring stored rows in one pass.
 */
#include "still/anti_flicker.h"

#include "reporting/message_box.h"

namespace nuv {

Failure AntiFlickerFilter(const TgaImage &image) {
    if (image.bytesPerPixel == 2) {
        ShowMessageBox("Anti Flickering Filter, support only three byte per pixel(24 bit color)", "Error",
                       kMessageBoxIconError);
        return Failure::kFilterRefused;
    }
    if (image.rowsHeld < image.height) {
        return Failure::kImageEndsEarly;
    }
    const int32_t row = image.rowBytes;
    const int32_t step = image.bytesPerPixel;
    // With one row or none the loop never runs and the call still succeeds.
    for (int32_t r = 0; r + 1 < image.height; ++r) {
        uint8_t *upper = image.pixels + static_cast<int64_t>(r) * row;
        const uint8_t *lower = upper + row;
        for (int32_t x = 0; x < row; x += step) {
            // The sum is an int and cannot wrap at 255: 200 and 101 give 301, stored as 150.
            for (int32_t c = 0; c < 3; ++c) {
                // The two taps weigh 0.5 each: the sum halved, rounded down.
                upper[x + c] = static_cast<uint8_t>((upper[x + c] + lower[x + c]) / 2);
            }
        }
    }
    return Failure::kNone;
}

}  // namespace nuv
