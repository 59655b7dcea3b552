// The bitmaps that the OSD conversion takes: reading the headers of one, and
// writing an indexed picture as a 4-bit bitmap in memory.
#ifndef NUVUTILS_TOOL_BMP_IMAGE_H
#define NUVUTILS_TOOL_BMP_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/pixels.h"

namespace tool {

struct BmpFacts {
    uint32_t infoHeaderSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: stored top row first
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<Rgba> palette;  // the colour table as far as the file holds it, at most 256 entries
};

// The file and info headers and the colour table; false when the file is too
// short for the headers.
bool ReadBmpFacts(const std::vector<uint8_t> &bytes, BmpFacts *facts);

// A 4-bit bitmap with a 40-byte info header and a 16-entry colour table, rows
// stored bottom first, each padded to 4 bytes. Indices must be below 16.
bool BuildBitmap4(const IndexedImage &image, std::vector<uint8_t> *bmp, std::string *error);

// The size of the OSD buffer that the conversion of this bitmap writes,
// 84 + W x H / 4 bytes; 0 when the header gives no usable size.
int32_t OsdBufferSizeFor(const BmpFacts &facts);

}  // namespace tool

#endif
