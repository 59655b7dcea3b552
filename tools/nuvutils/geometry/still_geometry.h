// Where a picture goes in a still frame. The frame stores 720 columns of
// non-square pixels; the aspect the screen shows it at fixes their width:
//   PAL  720 x 576: 16:15 at 4:3 (768 x 576 square pixels), 64:45 at 16:9 (1024 x 576);
//   NTSC 720 x 480:  8:9  at 4:3 (640 x 480),               32:27 at 16:9 (853 1/3 x 480).
// All 720 columns count as shown. A picture has square pixels, except one of
// exactly the frame's size, which is taken as a frame already.
#ifndef NUVUTILS_TOOL_STILL_GEOMETRY_H
#define NUVUTILS_TOOL_STILL_GEOMETRY_H

#include <cstdint>

#include "formats/converted_files.h"
#include "geometry/display_aspect.h"

namespace tool {

// contain: all of the picture, bars around it; cover: the frame filled, the
// picture's centre kept; stretch: the picture's edges on the frame's.
enum class Fit { Contain, Cover, Stretch };

struct PixelAspect {
    int32_t width;  // a stored pixel is width / height as wide as it is high
    int32_t height;
};

PixelAspect FramePixelAspect(int32_t frameHeight, DisplayAspect aspect);

// The picture resized to scaledWidth x scaledHeight, of which the part from
// (cropX, cropY) of the frame's size at most is shown at (left, top) of the
// frame; the rest of the frame is bars.
struct Placement {
    int32_t scaledWidth = 0;
    int32_t scaledHeight = 0;
    int32_t cropX = 0;
    int32_t cropY = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
};

// width and height are the picture's upright size, each at least 1.
Placement PlacePicture(int32_t width, int32_t height, int32_t frameHeight, DisplayAspect aspect, Fit fit);

}  // namespace tool

#endif
