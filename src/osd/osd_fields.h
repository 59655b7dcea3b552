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

// Puts one output pixel into the field that rowCounter (the bitmap rows left,
// counting this one) selects: odd field 1, even field 2. With highNibble the
// byte at the position becomes index << 4; otherwise index is ORed in and the
// position advances.
void PutOsdPixel(uint8_t index, uint32_t rowCounter, std::size_t &field1Position, std::size_t &field2Position,
                 bool highNibble, uint8_t *field1, uint8_t *field2);

// Reverses the row order of one field (bitmap.fieldRows rows of
// bitmap.fieldRowBytes bytes) through a temporary buffer of bufferSize bytes.
// 0, or -1 without a message when that buffer cannot be had.
UtilStatus FlipOsdField(uint8_t *buffer, std::size_t bufferSize, const OsdBitmap &bitmap);

}  // namespace nuv

#endif
