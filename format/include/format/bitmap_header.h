// The bitmaps that the OSD conversion takes (little-endian): a 14-byte file
// header of which only the pixel-data offset (bytes 10 to 13) is read, a
// 40-byte info header at offset 14, N colour-table entries of 4 bytes (blue,
// green, red, reserved) at offset 54, and the pixel rows of 1 or 4 bits per
// pixel, bottom row first, each padded to 4 bytes: at the file header's
// offset when it lies at or after the end of the table and every row fits
// within the bitmap from there, else right after the table.
#ifndef NUVUTILS_FORMAT_BITMAP_HEADER_H
#define NUVUTILS_FORMAT_BITMAP_HEADER_H

#include <cstdint>

namespace nuvformat {

constexpr int32_t kBitmapFileHeaderSize = 14;
constexpr int32_t kBitmapPixelOffsetAt = 10;
constexpr int32_t kBitmapInfoHeaderSize = 40;
// The oldest info header, with 16-bit sizes and colour entries of 3 bytes.
constexpr int32_t kBitmapCoreHeaderSize = 12;
constexpr int32_t kColorTableOffset = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
// The 40-byte info header's fields, as offsets in the file.
constexpr int32_t kBitmapHeaderSizeAt = kBitmapFileHeaderSize, kBitmapWidthAt = kBitmapFileHeaderSize + 4,
                  kBitmapHeightAt = kBitmapFileHeaderSize + 8, kBitmapPlanesAt = kBitmapFileHeaderSize + 12,
                  kBitmapBitsAt = kBitmapFileHeaderSize + 14, kBitmapCompressionAt = kBitmapFileHeaderSize + 16,
                  kBitmapImageSizeAt = kBitmapFileHeaderSize + 20, kBitmapResolutionAt = kBitmapFileHeaderSize + 24,
                  kBitmapColorsUsedAt = kBitmapFileHeaderSize + 32;
constexpr int32_t kColorEntrySize = 4;
constexpr int32_t kOsdColorCount = 16;
// An overlay's width is a multiple of this and its height of the next.
constexpr int32_t kOsdWidthMultiple = 16;
constexpr int32_t kOsdHeightMultiple = 2;

// The header fields that the conversions read.
struct BitmapHeader {
    uint32_t pixelOffset = 0;  // where the file header says the pixels start
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: stored top row first
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

// The fields at the places a 40-byte info header has them, whatever its
// size says; false when the bitmap is shorter than 54 bytes.
bool ReadBitmapHeader(const uint8_t *bitmap, int64_t length, BitmapHeader *header);

// The same for a bitmap as its header's size lays it out: a 12-byte header's
// 16-bit fields where it has them; false when the bitmap is too short for it.
bool ReadBitmapHeaderAsStored(const uint8_t *bitmap, int64_t length, BitmapHeader *header);

// Colours used when set, else 1 << (planes x bits per pixel), at most 2^32.
int64_t BitmapColorCount(const BitmapHeader &header);

// Stored bytes of one row: padded to whole 4-byte words.
constexpr int64_t BitmapRowStride(int64_t width, int64_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Where the pixel rows start: the stated offset when it lies at or after
// tableEnd and pixelBytes fit from there within length bytes; else tableEnd.
int64_t BitmapPixelStart(uint32_t stated, int64_t tableEnd, int64_t pixelBytes, int64_t length);

// Why the OSD conversion refuses a bitmap, in the order it asks; the four
// after kTooShort are the checks hosts know, with statuses of their own.
enum class BitmapVerdict {
    kTaken,
    kTooShort,       // shorter than the headers
    kTooManyBits,    // more than 4 bits per pixel
    kHeaderSize,     // an info header other than 40 bytes
    kWidth,          // a width that is not a multiple of 16
    kHeight,         // an odd height
    kCompressed,     // run lengths or bit fields
    kDepth,          // 0, 2 or 3 bits per pixel
    kSize,           // top-down, empty, or beyond the buffer's 16-bit fields
    kTooManyColors,  // a colour table beyond 16 entries
    kEndsEarly,      // pixel rows past the bitmap's end
};

// A bitmap that the conversion takes, with everything derived from its header.
struct OsdBitmapLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 1 or 4
    int32_t colorCount = 0;    // 1 to 16
    int64_t pixelStart = 0;    // the bottom row's offset in the bitmap
    int64_t rowStride = 0;     // stored bytes per row, padding included
};

// The verdict on a bitmap of length bytes and, when it is kTaken, its layout
// (untouched otherwise).
BitmapVerdict JudgeOsdBitmap(const uint8_t *bitmap, int64_t length, OsdBitmapLayout *layout);

}  // namespace nuvformat

#endif
