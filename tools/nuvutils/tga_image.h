// The Targa images that the still conversion takes: reading the header of one,
// and writing a decoded picture as one in memory.
#ifndef NUVUTILS_TOOL_TGA_IMAGE_H
#define NUVUTILS_TOOL_TGA_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "image_decode.h"

namespace tool {

constexpr size_t kTgaHeaderSize = 18;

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

// The picture as an uncompressed 24-bit Targa image stored top row first
// (descriptor 0x20); alpha is dropped, as the still frame has none.
bool BuildTargaImage(const RgbaImage &image, std::vector<uint8_t> *tga, std::string *error);

}  // namespace tool

#endif
