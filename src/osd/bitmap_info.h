// The bitmap side of the OSD conversion: the checked record that every later
// step works from. The bitmaps it takes, their headers and the verdicts on
// them are the format layer's (format/bitmap_header.h).
#ifndef NUVUTILS_OSD_BITMAP_INFO_H
#define NUVUTILS_OSD_BITMAP_INFO_H

#include <cstddef>
#include <cstdint>

#include "format/bitmap_header.h"
#include "format/osd_buffer.h"
#include "nuvUtils.h"

namespace nuv {

using nuvformat::kColorEntrySize;
using nuvformat::kOsdColorCount;
using nuvformat::kTransparentLevel;

// A bitmap that passed validation, with everything derived from its header.
// Its sizes are positive, within the limits above, and the bitmap holds the
// colour table and every pixel row they describe.
struct OsdBitmap {
    const uint8_t *colorTable;  // colorCount entries of 4 bytes
    const uint8_t *pixelRows;   // height rows of rowStride bytes, bottom row first
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;       // 1 or 4
    int32_t colorCount;         // 1 to 16
    std::size_t rowStride;      // stored bytes per row, padding included
    std::size_t fieldRowBytes;  // width / 4: two output pixels per byte, half the columns
    std::size_t fieldRows;      // height / 2
    std::size_t fieldBytes;     // fieldRowBytes * fieldRows
};

// 0 and the checked record when the conversion can take the bitmap; otherwise
// the status of the first verdict against it, its message stored: -11 more
// than 4 bits per pixel, -12 header size not 40, -13 width not a multiple of
// 16, -14 height odd, then -12 for anything the conversion cannot handle
// (compressed pixels, depth other than 1 or 4, sizes outside the limits, more
// than 16 colours, bitmap too short).
UtilStatus ValidateOsdBitmap(const uint8_t *bitmap, int32_t length, OsdBitmap *checked);

// The 16-entry working colour table (64 bytes): the bitmap's entries byte for
// byte, the entries beyond them all zero.
void CopyColorTable(const OsdBitmap &bitmap, uint8_t table[kOsdColorCount * kColorEntrySize]);

}  // namespace nuv

#endif
