// The part of a picture that a frame shows, resized and cropped as a
// placement says: by libvips' Lanczos kernel (with shrink-on-load) or by
// repeating and dropping whole rows and columns, the still conversion's own
// rule. Still frames and OSD overlays are both made from it.
#ifndef NUVUTILS_TOOL_SHOWN_PICTURE_H
#define NUVUTILS_TOOL_SHOWN_PICTURE_H

#include <cstdint>
#include <vector>

#include "decoding/picture_decoder.h"
#include "geometry/still_geometry.h"
#include "pixels/pixels.h"

namespace tool {

// lanczos: libvips' resampling, with shrink-on-load; nearest: whole rows and
// columns replicated or dropped.
enum class Scale { Lanczos, Nearest };

// place.shownWidth x place.shownHeight pixels, top row first: RGB flattened
// over *background, or, with no background, RGBA with the picture's alpha
// (255 where it has none). Throws vips::VError when the picture cannot be
// decoded.
std::vector<uint8_t> ShownPixels(const PictureFile &file, const PictureFacts &header, const Placement &place,
                                 Scale scale, const Rgb *background);

}  // namespace tool

#endif
