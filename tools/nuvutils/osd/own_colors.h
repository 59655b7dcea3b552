// The colours of a picture of at most 16 colours that must be fitted inside
// the frame: resampling makes new colours at every edge, so the fitted pixels
// are mapped back to the picture's own, and the overlay's palette is the
// picture's (a colour table or palette in its order, else its colours in the
// order they first appear).
#ifndef NUVUTILS_TOOL_OWN_COLORS_H
#define NUVUTILS_TOOL_OWN_COLORS_H

#include <string>
#include <vector>

#include "decoding/picture_decoder.h"
#include "formats/file_kind.h"
#include "pixels/pixels.h"

namespace tool {

struct OwnColors {
    std::vector<Rgba> colors;  // at most 16, the picture's order
    bool few = false;          // the picture uses at most 16 colours
};

// The own colours of file (decoded is its plain form for the decoder). False
// with *error set when it cannot be decoded; true with few false when it has
// more than 16.
bool FindOwnColors(const PictureFile &file, const PictureFile &decoded, OwnColors *own, std::string *error);

// Each pixel of fitted as the index of the nearest of colors.
void MapToOwnColors(const RgbaImage &fitted, const std::vector<Rgba> &colors, IndexedImage *image);

}  // namespace tool

#endif
