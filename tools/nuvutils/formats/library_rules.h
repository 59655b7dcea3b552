// The library's rules for its two inputs, stated once, as its public header
// and its statuses give them: which Targa images the still conversion and
// which bitmaps the OSD conversion convert exactly as the file means them.
// Such a file goes to the library unchanged; any other picture is decoded and
// handed over in the plain form the library takes (an uncompressed 24-bit
// Targa, a 4-bit bitmap with a 40-byte header). Each rule that a file breaks
// comes back as a short phrase, so that every command says the same.
#ifndef NUVUTILS_TOOL_LIBRARY_RULES_H
#define NUVUTILS_TOOL_LIBRARY_RULES_H

#include <cstdint>
#include <string>
#include <vector>

#include "format/osd_buffer.h"
#include "formats/bmp_image.h"
#include "formats/tga_image.h"

namespace tool {

// Why the still conversion would not read this Targa image as it is meant
// (another image type, a depth other than 16, 24 or 32 bits, no pixels,
// pixels that end early, transparent pixels that need a background); empty
// when it would.
std::vector<std::string> TargaNotTakenAsItIs(const std::vector<uint8_t> &bytes, const TgaFacts &facts);

// Why the OSD conversion would not read this bitmap as it is meant (a header
// other than 40 bytes, a depth other than 1 or 4 bits, compressed or top-down
// rows, more than 16 colours in its table, pixels that end early); empty when
// it would. The overlay's size is FitsOverlay's and OsdGeometryObstacles'.
std::vector<std::string> BitmapNotTakenAsItIs(const std::vector<uint8_t> &bytes, const BmpFacts &facts);

// The same picture in the plain form that decoders read without fault, for a
// file that has one and needs it: a Targa image that the library reads as
// meant but with an image id or a colour map before its pixels (which some
// decoders misplace) as one without them; an uncompressed 1- or 4-bit
// bitmap with a header other than 40 bytes or rows stored top first (some
// decoders misread the colour table) as a 4-bit bitmap with a 40-byte header.
// Empty when the file is plain already or has no such form.
std::vector<uint8_t> PlainPicture(const std::vector<uint8_t> &bytes);

// The largest overlay: its two fields of W x H / 8 bytes each have a 16-bit
// size, so W x H stays below kOsdPixelLimit, and it lies inside the frame.
using nuvformat::kOsdPixelLimit;
bool FitsOverlay(int64_t width, int64_t height, int32_t frameHeight);

// What keeps a picture of this size from the overlay's geometry (a width
// that is a multiple of 16 and an even height), as phrases; empty when it has it.
std::vector<std::string> OsdGeometryObstacles(int64_t width, int64_t height);

}  // namespace tool

#endif
