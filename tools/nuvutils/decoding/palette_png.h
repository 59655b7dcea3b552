// What a PNG's header and chunks say, and the indices and palette of a palette
// PNG as stored, which a general decoder expands to colours. An OSD overlay
// drawn with a palette keeps it this way.
#ifndef NUVUTILS_TOOL_PALETTE_PNG_H
#define NUVUTILS_TOOL_PALETTE_PNG_H

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/pixels.h"

namespace tool {

struct PngFacts {
    int32_t width = 0;
    int32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool palette = false;
    int paletteEntries = 0;
    bool alpha = false;  // an alpha channel or a transparency chunk
    bool interlaced = false;
};

bool ReadPngFacts(const std::vector<uint8_t> &bytes, PngFacts *facts, std::string *error);

// A palette PNG with its own palette (alpha from its transparency chunk) and
// its indices unchanged.
bool DecodePalettePng(const std::vector<uint8_t> &bytes, IndexedImage *image, std::string *error);

}  // namespace tool

#endif
