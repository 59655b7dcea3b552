// Targa images and bitmaps written in memory: the one writer that the tool,
// the sample pictures, the tests, the benchmark and the fuzzers' seeds share.
#ifndef NUVUTILS_FORMAT_PICTURE_WRITERS_H
#define NUVUTILS_FORMAT_PICTURE_WRITERS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "format/colour.h"

namespace nuvformat {

using Bytes = std::vector<uint8_t>;

// Colour-table entries of colors: blue, green, red, reserved 0.
Bytes ColorTable(const std::vector<Rgb> &colors);

// A bitmap file: 14-byte file header, 40-byte info header (one plane, no
// compression, 72 dots per inch), the colour table and the pixel bytes as
// given, in storage order, the file header's pixel offset right after the
// table. colorsUsed is written as given; 0 means the depth's default.
Bytes MakeBitmap(int32_t width, int32_t height, uint16_t bits, const Bytes &colorTable, const Bytes &pixels,
                 uint32_t colorsUsed = 0);

// The pixel rows of indices (width x height, top row first; the low bits of
// each taken) packed at bits per pixel (1, 2, 4 or 8), the first pixel in the
// high bits, each row padded to whole 4-byte words with pad bytes; stored
// bottom row first unless topRowFirst. width and height are positive, and
// the rows' size is one the caller has checked.
Bytes BitmapRows(int32_t width, int32_t height, int32_t bits, const uint8_t *indices, bool topRowFirst = false,
                 uint8_t pad = 0);

// A 4-bit bitmap of the indices (width x height, top row first, each below
// 16) with palette (at most 16 colours) as its 16-entry colour table, rows
// stored bottom first and padded to 4 bytes; false (and *bitmap untouched)
// when the sizes do not fit a bitmap.
bool MakeBitmap4(int32_t width, int32_t height, const uint8_t *indices, const std::vector<Rgb> &palette, Bytes *bitmap);

// What a Targa image may hold between its header and its pixels.
struct TgaExtras {
    Bytes id;
    Bytes colorMap;          // the map's bytes as stored
    uint16_t mapLength = 0;  // entries; a colour map is declared when not 0
    uint8_t mapEntryBits = 0;
};

// The 18-byte header of an uncompressed true-colour Targa image (type 2),
// followed by the id and the colour map of extras.
Bytes TgaHeaderBytes(int32_t width, int32_t height, int32_t pixelDepth, uint8_t descriptor,
                     const TgaExtras &extras = {});

// The header and height rows of width pixels: pixel(x, stored) gives the
// bytes of pixel x of the stored-th row in storage order (2, 3 or 4 bytes).
Bytes MakeTga(int32_t width, int32_t height, int32_t pixelDepth, uint8_t descriptor,
              const std::function<Bytes(int x, int stored)> &pixel, const TgaExtras &extras = {});

// An uncompressed 24-bit Targa image of rgb (width x height pixels of red,
// green and blue, top row first), stored top row first or bottom row first.
// width and height are 1 to 65535.
Bytes MakeTga24(int32_t width, int32_t height, const uint8_t *rgb, bool topRowFirst);

// A 24-bit Targa image stored top row first, every pixel fill.
Bytes NewTga24(int32_t width, int32_t height, const Rgb &fill);

// count pixels of rgb (red, green, blue) into row y of a 24-bit Targa image
// stored top row first and width pixels wide, from column x on.
void PutTga24Row(Bytes *tga, int32_t width, int32_t x, int32_t y, const uint8_t *rgb, int32_t count);

}  // namespace nuvformat

#endif
