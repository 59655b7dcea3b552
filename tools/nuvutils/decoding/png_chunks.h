// What a PNG's chunks say before its pixels are decoded: whether a chunk
// declares more bytes than the file holds (a forged length that a decoder
// would allocate first), and the colour space its gAMA and cHRM chunks give a
// picture that carries no ICC profile.
#ifndef NUVUTILS_TOOL_PNG_CHUNKS_H
#define NUVUTILS_TOOL_PNG_CHUNKS_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// Why the PNG is refused, or empty. bytes may be the file's start only;
// fileLength is the whole file's.
std::string PngChunkRefusal(const std::vector<uint8_t> &bytes, int64_t fileLength);

// The size a PNG's IHDR chunk declares; false when the first chunk is no IHDR.
bool PngDeclaredSize(const std::vector<uint8_t> &bytes, int64_t *width, int64_t *height);

// An ICC profile of the PNG's gAMA (and cHRM, else the sRGB primaries),
// empty when it has an iCCP or sRGB chunk, no gAMA or a meaningless one.
// This is what colour-managed viewers apply to such a picture.
std::vector<uint8_t> PngGammaProfile(const std::vector<uint8_t> &bytes);

}  // namespace tool

#endif
