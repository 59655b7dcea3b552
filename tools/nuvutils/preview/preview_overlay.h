// An OSD overlay mixed over a still frame's picture as the decoder mixes it:
// each palette colour covers the frame by its blend level, from level 0
// (opaque) by quarters down to level 4 (invisible).
#ifndef NUVUTILS_TOOL_PREVIEW_OVERLAY_H
#define NUVUTILS_TOOL_PREVIEW_OVERLAY_H

#include <cstdint>
#include <string>

#include "pixels/pixels.h"
#include "preview/preview.h"

namespace tool {

// Mixes overlay into frame (the frame's stored pixels) with its top-left
// corner at column x, line y. The overlay is placed, never clipped: false with
// *error set when it does not fit inside the frame.
bool CompositeOsd(const OsdOverlay &overlay, int32_t x, int32_t y, RgbaImage *frame, std::string *error);

}  // namespace tool

#endif
