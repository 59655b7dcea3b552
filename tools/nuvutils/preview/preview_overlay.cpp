/*
 * Mixes a decoded OSD overlay into a still frame's pixels, in place, weighting each colour by its
 * palette entry's blend level. The whole overlay must lie inside the frame; otherwise nothing is
 * changed and an error is set.
 */
#include "preview/preview_overlay.h"

#include "format/osd_buffer.h"

namespace tool {

namespace {

// A level is the frame's share in quarters: the invisible level is all of it.
constexpr int32_t kOpaqueWeight = nuvformat::kTransparentLevel;

// Half the divisor is added so that the division rounds. With osd 201, frame 100 and level 1 the
// result is (603 + 100 + 2) / 4 = 176. Level 0 gives osd itself and level 4 the frame.
uint8_t Mix(uint8_t osd, uint8_t frame, int32_t level) {
    return static_cast<uint8_t>((osd * (kOpaqueWeight - level) + frame * level + kOpaqueWeight / 2) / kOpaqueWeight);
}

}  // namespace

bool CompositeOsd(const OsdOverlay &overlay, int32_t x, int32_t y, RgbaImage *frame, std::string *error) {
    const IndexedImage &osd = overlay.image;
    // Subtracting from the frame's size, once x and y are known not to be negative, avoids the
    // overflow that x + width could have.
    if (x < 0 || y < 0 || osd.width > frame->width - x || osd.height > frame->height - y) {
        *error = "the OSD overlay of " + std::to_string(osd.width) + " x " + std::to_string(osd.height) + " at " +
                 std::to_string(x) + "," + std::to_string(y) + " does not fit the " + std::to_string(frame->width) +
                 " x " + std::to_string(frame->height) + " frame";
        return false;
    }
    const uint8_t *index = osd.indices.data();
    for (int32_t row = 0; row < osd.height; ++row) {
        uint8_t *pixel = frame->pixels.data() + 4 * (static_cast<size_t>(y + row) * static_cast<size_t>(frame->width) +
                                                     static_cast<size_t>(x));
        // The index runs on across rows because the overlay's rows are contiguous, while the frame
        // pointer is set anew for each row. The frame's alpha is left as it was.
        for (int32_t column = 0; column < osd.width; ++column, ++index, pixel += 4) {
            const Rgba &color = osd.palette[*index];
            int32_t level = overlay.levels[*index];
            pixel[0] = Mix(color.r, pixel[0], level);
            pixel[1] = Mix(color.g, pixel[1], level);
            pixel[2] = Mix(color.b, pixel[2], level);
        }
    }
    return true;
}

}  // namespace tool
