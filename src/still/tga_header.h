// The Targa header: 18 bytes in front of the image id, the colour map and the
// pixels. Only uncompressed true-colour images (type 2) are taken.
#ifndef NUVUTILS_STILL_TGA_HEADER_H
#define NUVUTILS_STILL_TGA_HEADER_H

#include <cstdint>

#include "nuvUtils.h"
#include "still/mem_stream.h"

namespace nuv {

constexpr int32_t kTgaHeaderSize = 18;

// The header's fields in file order; the 16-bit values are held unsigned in
// 32-bit fields.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    int32_t colorMapFirstEntry = 0;
    int32_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t imageDescriptor = 0;
};

// Where the pixels lie and in which order the rows are stored.
struct TgaLayout {
    // Offset of the first pixel byte from the start of the image: header, image
    // id and colour map. Wide enough for the longest id and map.
    int32_t PixelDataOffset = 0;
    // 1 when the first stored row is the bottom row of the picture.
    int16_t BottomUp = 0;
};

// Reads the header from source at its Position and skips the image id and the
// colour map. 0 when accepted, with layout filled in; -2 when refused (shorter
// than a header, not uncompressed true-colour, or a width or height of 0), with
// layout left as it was.
UtilStatus ReadTgaHeader(MemStream &source, TgaHeader &header, TgaLayout &layout);

}  // namespace nuv

#endif
