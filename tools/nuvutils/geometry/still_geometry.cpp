/*
 * Computes how large a picture is scaled, which part of it is cut out and where that part lands in
 * the frame. The scale is found in square pixels and then converted to stored columns with the
 * frame's pixel aspect. Crop and offset both follow from the scaled size, so on either axis at
 * most one of them is nonzero.
 */
#include "geometry/still_geometry.h"

#include <algorithm>
#include <cmath>

namespace tool {

PixelAspect FramePixelAspect(int32_t frameHeight, DisplayAspect aspect) {
    // A height other than PAL's is treated as NTSC.
    bool pal = frameHeight == kPalFrameHeight;
    if (aspect == DisplayAspect::Standard) {
        return pal ? PixelAspect{16, 15} : PixelAspect{8, 9};
    }
    return pal ? PixelAspect{64, 45} : PixelAspect{32, 27};
}

Placement PlacePicture(int32_t width, int32_t height, int32_t frameHeight, DisplayAspect aspect, Fit fit) {
    Placement place;
    if (fit == Fit::Stretch || (width == kFrameWidth && height == frameHeight)) {
        place.scaledWidth = kFrameWidth;
        place.scaledHeight = frameHeight;
    } else {
        // In square-pixel units the frame is 720 * pixel aspect wide.
        PixelAspect pixel = FramePixelAspect(frameHeight, aspect);
        double shownFrameWidth = static_cast<double>(kFrameWidth) * pixel.width / pixel.height;
        double byWidth = shownFrameWidth / width;
        double byHeight = static_cast<double>(frameHeight) / height;
        // For 1920 x 1080 in a PAL frame at 4:3, byWidth is 768 / 1920 = 0.4 and byHeight is 576 /
        // 1080 = 0.533. Contain takes 0.4 and gives 720 x 432; cover takes 0.533 and gives 960 x
        // 576.
        double scale = fit == Fit::Contain ? std::min(byWidth, byHeight) : std::max(byWidth, byHeight);
        auto stored = [](double size, int32_t frameSide, bool contain) {
            auto rounded = static_cast<int64_t>(std::llround(size));
            // Rounding must neither leave a one-pixel bar in cover nor overflow the frame in contain.
            rounded = contain ? std::min<int64_t>(rounded, frameSide) : std::max<int64_t>(rounded, frameSide);
            // The lower bound keeps one row or column of a very thin picture; the upper one keeps
            // the result within int32_t.
            return static_cast<int32_t>(std::clamp<int64_t>(rounded, 1, INT32_MAX / 8));
        };
        bool contain = fit == Fit::Contain;
        place.scaledWidth = stored(width * scale * pixel.height / pixel.width, kFrameWidth, contain);
        place.scaledHeight = stored(height * scale, frameHeight, contain);
    }
    place.shownWidth = std::min(place.scaledWidth, kFrameWidth);
    place.shownHeight = std::min(place.scaledHeight, frameHeight);
    // In the 1920 x 1080 example, cover cuts 120 columns off either side and contain leaves 72
    // rows above the picture.
    place.cropX = (place.scaledWidth - place.shownWidth) / 2;
    place.cropY = (place.scaledHeight - place.shownHeight) / 2;
    place.left = (kFrameWidth - place.shownWidth) / 2;
    place.top = (frameHeight - place.shownHeight) / 2;
    return place;
}

}  // namespace tool
