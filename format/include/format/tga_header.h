// The Targa images that the still conversion takes: an 18-byte header, the
// image id (idLength bytes), the colour map (colorMapLength entries of
// colorMapEntrySize bits, each stored in whole bytes), then the pixel rows,
// uncompressed true colour (image type 2) of 2, 3 or 4 bytes per pixel.
// Descriptor bit 0x20 set: the first stored row is the top of the picture,
// else the bottom; bit 0x10 set: each row is stored from the picture's right
// edge to its left; the low four bits count a pixel's alpha bits.
#ifndef NUVUTILS_FORMAT_TGA_HEADER_H
#define NUVUTILS_FORMAT_TGA_HEADER_H

#include <cstdint>

namespace nuvformat {

constexpr int32_t kTgaHeaderSize = 18;
constexpr uint8_t kTgaTrueColour = 2;
constexpr uint8_t kTgaTopOriginBit = 0x20;
constexpr uint8_t kTgaRightOriginBit = 0x10;
constexpr uint8_t kTgaAlphaBits = 0x0F;
constexpr int32_t kTgaMaxSide = 65535;
constexpr int32_t kMaxBytesPerPixel = 4;

// The header as stored, field by field in file order.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirstEntry = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

// The header of an image of length bytes; false when it is shorter than one.
bool ReadTgaHeader(const uint8_t *image, int64_t length, TgaHeader *header);

// The header's 18 bytes.
void WriteTgaHeader(const TgaHeader &header, uint8_t bytes[kTgaHeaderSize]);

// Why the still conversion refuses a header, in the order it asks. A header
// may have several; the conversion reports the first.
enum class TgaVerdict {
    kTaken,
    kTooShort,       // fewer than 18 bytes
    kColorMapType,   // a colour-map type other than 0 or 1
    kNotTrueColour,  // an image type other than 2
    kNoPixels,       // width or height 0
    kPixelSize,      // whole bytes per pixel other than 2, 3 or 4
};

// The first verdict on header; kTaken when the conversion takes it.
TgaVerdict JudgeTgaHeader(const TgaHeader &header);

// Whether header has the fault verdict (any verdict but kTaken and kTooShort).
bool TgaHeaderHas(const TgaHeader &header, TgaVerdict verdict);

// 16, 24 or 32 bits: a depth that the conversion reads as the file means it
// (20 bits, say, are taken as 2 bytes).
constexpr bool IsPlainTgaDepth(int32_t depth) { return depth == 16 || depth == 24 || depth == 32; }

constexpr int32_t TgaBytesPerPixel(const TgaHeader &header) { return header.pixelDepth / 8; }

// Where the pixels start: after the header, the id and the colour map, whose
// entries take whole bytes each (a 15-bit entry takes 2). The map's length
// alone decides, whatever its type says. At most 18 + 255 + 65535 x 32.
constexpr int32_t TgaPixelOffset(const TgaHeader &header) {
    return kTgaHeaderSize + header.idLength + int32_t{header.colorMapLength} * ((header.colorMapEntrySize + 7) / 8);
}

// Where the last pixel row ends, for whole bytes per pixel.
constexpr int64_t TgaPixelsEnd(const TgaHeader &header) {
    return TgaPixelOffset(header) + int64_t{header.width} * header.height * TgaBytesPerPixel(header);
}

constexpr bool TgaBottomUp(const TgaHeader &header) { return (header.descriptor & kTgaTopOriginBit) == 0; }
constexpr bool TgaRightToLeft(const TgaHeader &header) { return (header.descriptor & kTgaRightOriginBit) != 0; }

}  // namespace nuvformat

#endif
