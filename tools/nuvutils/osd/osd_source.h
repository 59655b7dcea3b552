// Pictures of at most 16 colours for the OSD conversion, from any picture the
// tool reads: a palette PNG keeps its palette, other pictures get one in the
// order their colours first appear, and a picture of more colours is reduced
// only when asked to. The overlay's geometry is checked, or padded to, first.
#ifndef NUVUTILS_TOOL_OSD_SOURCE_H
#define NUVUTILS_TOOL_OSD_SOURCE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoding/picture_decoder.h"
#include "pixels/pixels.h"

namespace tool {

struct OsdPicture {
    IndexedImage image;               // at most 16 palette entries
    std::array<int32_t, 16> levels{};  // blend level per palette index, from alpha
    std::string origin;               // how the palette came about, for messages
};

// False with *error set when the picture cannot be decoded, does not have the
// overlay's geometry and pad is off, or has more than 16 colours and quantize
// is off. pad adds transparent columns on the right and rows at the bottom
// up to a width that is a multiple of 16 and an even height.
bool PrepareOsdPicture(const PictureFile &file, bool quantize, bool pad, OsdPicture *picture, std::string *error);

// Number of distinct RGBA colours of a picture.
size_t CountColors(const RgbaImage &image);

}  // namespace tool

#endif
