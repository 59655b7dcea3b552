// The OSD palette: 16 entries of 4 bytes, Cr, Cb, Y, Y, each byte holding a
// 2-bit blend code in bits 7-6 and the top six bits of its component below.
#ifndef NUVUTILS_OSD_OSD_PALETTE_H
#define NUVUTILS_OSD_OSD_PALETTE_H

#include <cstdint>

#include "nuvUtils.h"
#include "osd/bitmap_info.h"

namespace nuv {

struct OsdPalette {
    uint8_t bytes[kOsdColorCount * 4];
};

// Converts the bitmap's colour table with the blend level of each index:
// level 0 keeps blend code 11, 1 gives 10, 2 gives 01, 3 gives 00 and 4 clears
// the entry. 0, or -10 (message stored) when any of the 16 levels lies outside
// 0 to 4, indexes the bitmap never uses included.
UtilStatus BuildOsdPalette(const OsdBitmap &bitmap, OsdPalette *palette, const TransparencyTable &transparency);

}  // namespace nuv

#endif
