// A still frame's picture as the screen shows it. The screen spreads the whole
// 720 stored columns over its width, so at a display aspect of 4:3 or 16:9 the
// stored pixels are not square; the preview resamples them to square pixels
// and can mark the safe areas that a television may cut off.
#ifndef NUVUTILS_TOOL_PREVIEW_DISPLAY_H
#define NUVUTILS_TOOL_PREVIEW_DISPLAY_H

#include <cstdint>
#include <string>

#include "geometry/display_aspect.h"
#include "pixels/pixels.h"

namespace tool {

struct StillView {
    DisplayAspect aspect = DisplayAspect::Standard;
    bool rawPixels = false;  // the stored 720 columns, not resampled
    bool safeAreas = false;  // action-safe (90 %) and title-safe (80 %) frames
};

// The action-safe frame keeps 90 % of each side, the title-safe 80 %; each is
// drawn as a one-pixel outline on the edge of its area.
constexpr int32_t kActionSafePercent = 90;
constexpr int32_t kTitleSafePercent = 80;
constexpr Rgba kActionSafeColor{0, 255, 255, 255};  // cyan
constexpr Rgba kTitleSafeColor{255, 255, 0, 255};   // yellow

// Columns or lines left outside a safe area of percent of size on each side,
// rounded to the nearest.
int32_t SafeAreaMargin(int32_t size, int32_t percent);

// stored is a frame's picture, 720 columns wide; *shown becomes the picture
// that view asks for. False with *error set when the resampling fails.
bool ShowStill(const RgbaImage &stored, const StillView &view, RgbaImage *shown, std::string *error);

}  // namespace tool

#endif
