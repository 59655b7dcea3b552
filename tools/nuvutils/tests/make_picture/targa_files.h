// Targa files in the variants the end-to-end tests need: any row and column
// order, 16, 24 or 32 bits, an image id and a colour map before the pixels,
// colour-mapped, run-length coded.
#ifndef NUVUTILS_TOOL_TESTS_TARGA_FILES_H
#define NUVUTILS_TOOL_TESTS_TARGA_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "format/picture_writers.h"
#include "format/tga_header.h"

namespace picturemaker {

using nuvformat::Bytes;
using nuvformat::Rgb;

struct TargaLayout {
    nuvformat::TgaHeader header;  // width, height, depth, type, descriptor and map as stored
    std::string id;
    std::vector<Rgb> palette;  // the colour map of a colour-mapped image
};

// Whether the image type's pixels are run-length coded.
constexpr bool RunLengthType(uint8_t imageType) { return (imageType & 8) != 0; }
// Whether the image type's pixels are colour-map indices.
constexpr bool ColorMappedType(uint8_t imageType) { return (imageType & 7) == 1; }

// The pixel bytes of a picture given top row first and left to right (one
// index per pixel for a colour-mapped type, else red, green, blue and, at
// 32 bits, alpha; 16 bits keep the top five bits of each) as layout stores them: in the descriptor's row and column
// order, run-length coded for those types; false when the picture's length
// or depth does not fit.
bool StoredTargaPixels(const TargaLayout &layout, const Bytes &picture, Bytes *pixels);

// The header, the id, the colour map (the palette's entries for a
// colour-mapped type as 24-bit entries, else zero bytes) and the pixel bytes
// as stored.
Bytes TargaFile(const TargaLayout &layout, const Bytes &pixels);

}  // namespace picturemaker

#endif
