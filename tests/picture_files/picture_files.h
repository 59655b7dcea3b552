// Bitmap and Targa file images built in memory: the one builder that the
// tests, the benchmark and the fuzzers' seeds share.
#ifndef NUVUTILS_PICTURE_FILES_H
#define NUVUTILS_PICTURE_FILES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace picture_files {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r, g, b;
};

// Little-endian fields at offset, which must lie inside bytes.
void PutU16(Bytes &bytes, std::size_t offset, uint32_t value);
void PutU32(Bytes &bytes, std::size_t offset, uint32_t value);
uint32_t GetU16(const Bytes &bytes, std::size_t offset);
uint32_t GetU32(const Bytes &bytes, std::size_t offset);

// Bitmap info-header fields, as offsets in the file.
constexpr std::size_t kBitmapPixelOffsetAt = 10, kBitmapHeaderSizeAt = 14, kBitmapWidthAt = 18,
                      kBitmapHeightAt = 22, kBitmapPlanesAt = 26, kBitmapBitsAt = 28, kBitmapCompressionAt = 30,
                      kBitmapColorsUsedAt = 46;

// Colour-table entries of colors: blue, green, red, reserved 0.
Bytes ColorTable(const std::vector<Rgb> &colors);

// A bitmap file: 14-byte file header, 40-byte info header (one plane, no
// compression), the colour table and the pixel bytes as given, in storage
// order, the file header's pixel offset right after the table. colorsUsed is
// written as given; 0 means the depth's default.
Bytes MakeBitmap(int32_t width, int32_t height, uint16_t bits, const Bytes &colorTable, const Bytes &pixels,
                 uint32_t colorsUsed = 0);

// What a Targa image may hold between its header and its pixels.
struct TgaExtras {
    Bytes id;
    Bytes colorMap;            // the map's bytes as stored
    uint16_t mapLength = 0;    // entries; a colour map is declared when not 0
    uint8_t mapEntryBits = 0;
};

// The 18-byte header of an uncompressed true-colour Targa image (type 2),
// followed by the id and the colour map of extras.
Bytes TgaHeader(int width, int height, int pixelDepth, uint8_t descriptor, const TgaExtras &extras = {});

// The header and height rows of width pixels: pixel(x, stored) gives the
// bytes of pixel x of the stored-th row in storage order (2, 3 or 4 bytes).
Bytes MakeTga(int width, int height, int pixelDepth, uint8_t descriptor,
              const std::function<Bytes(int x, int stored)> &pixel, const TgaExtras &extras = {});

}  // namespace picture_files

#endif
