// The Targa images that the still conversion takes: reading the header of one,
// and building one in memory for a decoded picture.
#ifndef NUVUTILS_TOOL_TGA_IMAGE_H
#define NUVUTILS_TOOL_TGA_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/pixels.h"

namespace tool {

constexpr size_t kTgaHeaderSize = 18;
// Image type 2, uncompressed true colour; descriptor bit 5, top-left origin.
constexpr uint8_t kTgaTrueColor = 2;
constexpr uint8_t kTgaTopLeftOrigin = 0x20;

struct TgaFacts {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

// The 18-byte header; false when the image is shorter than that.
bool ReadTgaFacts(const std::vector<uint8_t> &bytes, TgaFacts *facts);

// Where the pixels start: after the header, the id and the colour map, whose
// entries take whole bytes each (a 15-bit entry takes 2), as the library reads it.
int64_t TgaPixelOffset(const TgaFacts &facts);

// An uncompressed 24-bit Targa image stored top row first (descriptor 0x20),
// every pixel fill. width and height are 1 to 65535; the frame's size here.
std::vector<uint8_t> NewTargaImage(int32_t width, int32_t height, const Rgb &fill);

// count RGB pixels as the row of *tga from (x, y) on; width is the image's.
void PutTargaRow(std::vector<uint8_t> *tga, int32_t width, int32_t x, int32_t y, const uint8_t *rgb, int32_t count);

}  // namespace tool

#endif
