// The two fields of the OSD picture: 4-bit palette indexes at half the
// bitmap's horizontal resolution, two to a byte (left pixel in the high
// nibble). Field 1 holds the bitmap rows 0, 2, 4, ... counted from the top,
// field 2 the rows 1, 3, 5, ...
#ifndef NUVUTILS_OSD_OSD_FIELDS_H
#define NUVUTILS_OSD_OSD_FIELDS_H

#include <cstddef>
#include <cstdint>

#include "nuvUtils.h"
#include "osd/bitmap_info.h"

namespace nuv {

// Fills both field buffers (at least bitmap.fieldBytes each) with the rows in
// the order the bitmap stores them, bottom row first. Each output pixel stands
// for a pair of bitmap pixels: the left one, unless its level is 4 and the
// right one's is not. transparency holds levels 0 to 4 only.
void SplitOsdFields(const OsdBitmap &bitmap, uint8_t *field2, uint8_t *field1, const TransparencyTable &transparency);

// Reverses the row order of one field (bitmap.fieldRows rows of
// bitmap.fieldRowBytes bytes of the bufferSize-byte *buffer, which came from
// AllocateBytes): the rows go into a new buffer of bufferSize bytes, which
// replaces *buffer, and the old one is released. 0, or -1 without a message
// when the new buffer cannot be had; *buffer is then unchanged.
UtilStatus FlipOsdField(uint8_t **buffer, std::size_t bufferSize, const OsdBitmap &bitmap);

}  // namespace nuv

#endif
