// The Targa images that the still conversion takes, as the format layer
// states them (format/tga_header.h), by the names the tool reads them with;
// and the words for their image types.
#ifndef NUVUTILS_TOOL_TGA_IMAGE_H
#define NUVUTILS_TOOL_TGA_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "format/tga_header.h"

namespace tool {

using TgaFacts = nuvformat::TgaHeader;
using nuvformat::kTgaHeaderSize;
using nuvformat::TgaPixelOffset;

// The 18-byte header; false when the image is shorter than that.
inline bool ReadTgaFacts(const std::vector<uint8_t> &bytes, TgaFacts *facts) {
    return nuvformat::ReadTgaHeader(bytes.data(), static_cast<int64_t>(bytes.size()), facts);
}

// The name of an image type: 0 to 3, and 9 to 11 their run-length forms
// ("run-length grey-scale"); any other by its number ("type 7").
std::string TargaTypeName(unsigned type);

}  // namespace tool

#endif
