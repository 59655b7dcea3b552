// The bitmap side of the OSD conversion: the info header as stored, and the
// checked record that every later step works from.
//
// Accepted layout (little-endian): a 14-byte file header of which only the
// pixel-data offset (bytes 10 to 13) is read, a 40-byte info header at offset
// 14, N colour-table entries of 4 bytes (blue, green, red, reserved) at offset
// 54, and the pixel rows, bottom row first: at the file header's offset when it
// lies at or after the end of the table and every row fits within the bitmap
// from there, else right after the table.
#ifndef NUVUTILS_OSD_BITMAP_INFO_H
#define NUVUTILS_OSD_BITMAP_INFO_H

#include <cstddef>
#include <cstdint>

#include "nuvUtils.h"

namespace nuv {

constexpr int32_t kBitmapFileHeaderSize = 14;
constexpr int32_t kPixelDataOffsetAt = 10;
constexpr int32_t kBitmapInfoHeaderSize = 40;
constexpr int32_t kColorTableOffset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
constexpr int32_t kColorEntrySize = 4;
constexpr int32_t kOsdColorCount = 16;
constexpr int32_t kTransparentLevel = 4;

// Field sizes and byte counters are 16-bit in the OSD data model: a field of
// F = W x H / 8 bytes is taken only while F + 1 fits 65535, the limit hosts
// rely on. W x H is a multiple of 32, so that holds exactly when W x H stays
// below 8 x 65536. The header's width is 16-bit too.
constexpr int64_t kMaxOsdWidth = 65535;
constexpr int64_t kOsdPixelLimit = 524288;

// The fields of the info header that the conversion reads.
struct BitmapInfoHeader {
    uint32_t headerSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint32_t colorsUsed;
};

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

// Decodes the info header at offset 14; bitmap holds at least 54 bytes.
void ReadBitmapInfoHeader(const uint8_t *bitmap, BitmapInfoHeader *infoHeader);

// 0 and the checked record when the conversion can take the bitmap; otherwise
// the code of the first failed check, its message stored: -11 more than 4 bits
// per pixel, -12 header size not 40, -13 width not a multiple of 16, -14 height
// odd, then -12 for anything the conversion cannot handle (compressed pixels,
// depth other than 1 or 4, sizes outside the limits, more than 16 colours,
// bitmap too short).
UtilStatus ValidateOsdBitmap(const uint8_t *bitmap, int32_t length, OsdBitmap *checked);

// The 16-entry working colour table (64 bytes): the bitmap's entries byte for
// byte, the entries beyond them all zero.
void CopyColorTable(const OsdBitmap &bitmap, uint8_t table[kOsdColorCount * kColorEntrySize]);

}  // namespace nuv

#endif
