// Bitmap files in the variants the end-to-end tests need: 1, 4 and 8 bits
// per pixel, the oldest 12-byte info header or a larger one than 40 bytes,
// top row first, run-length coded.
#ifndef NUVUTILS_TOOL_TESTS_BITMAP_FILES_H
#define NUVUTILS_TOOL_TESTS_BITMAP_FILES_H

#include <cstdint>
#include <vector>

#include "format/bitmap_header.h"
#include "format/picture_writers.h"

namespace picturemaker {

using nuvformat::Bytes;
using nuvformat::Rgb;

struct BitmapLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 4;
    std::vector<Rgb> palette;
    uint32_t tableEntries = 0;  // entries of the colour table: the palette's, then black ones
    uint32_t colorsUsed = 0;
    uint32_t headerSize = nuvformat::kBitmapInfoHeaderSize;
    bool topDown = false;
    bool runLengths = false;  // coded as runs (4 or 8 bits per pixel)
};

// The pixel bytes of indices (one per pixel, top row first) as layout
// stores them; false when an index does not fit the depth or the depth
// cannot be stored so.
bool StoredBitmapPixels(const BitmapLayout &layout, const Bytes &indices, Bytes *pixels);

// The file of layout around pixel bytes as stored; false for a header size
// that the file cannot have.
bool BitmapFile(const BitmapLayout &layout, const Bytes &pixels, Bytes *file);

// bitmap (with a 40-byte info header or larger) with its info header grown
// to size bytes, the colour masks where such a header has them and the rest
// zero, its colour table and pixels moved behind; false when it has no room.
bool GrowInfoHeader(Bytes *bitmap, uint32_t size);

}  // namespace picturemaker

#endif
