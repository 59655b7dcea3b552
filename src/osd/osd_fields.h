// The two fields of the OSD picture: 4-bit palette indexes at half the
// bitmap's horizontal resolution, two to a byte (left pixel in the high
// nibble). Field 1 holds the bitmap rows 0, 2, 4, ... counted from the top,
// field 2 the rows 1, 3, 5, ...
#ifndef NUVUTILS_OSD_OSD_FIELDS_H
#define NUVUTILS_OSD_OSD_FIELDS_H

#include <cstdint>

#include "nuvUtils.h"
#include "osd/bitmap_info.h"

namespace nuv {

// Fills both fields (bitmap.fieldBytes each) with their rows top row first,
// as the OSD buffer holds them; a null field2 leaves field 1 alone to fill. Each output pixel
// stands for a pair of bitmap pixels: the left one, unless its level is 4 and
// the right one's is not. transparency holds levels 0 to 4 only.
void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field1, uint8_t *field2, const TransparencyTable &transparency);

}  // namespace nuv

#endif
