// Telling a Targa image from a still frame of the same length: a file of
// 622080 or 518400 bytes is a Targa when its header says so and the rest of
// the file bears the header out.
#ifndef NUVUTILS_TOOL_TARGA_CHECK_H
#define NUVUTILS_TOOL_TARGA_CHECK_H

#include <cstdint>
#include <vector>

namespace tool {

// A known image type with a colour-map type of 0 or 1, a width and height,
// a Targa pixel depth and, for an uncompressed image, every pixel inside the
// file. A still frame never passes: its second byte, the colour-map type of a
// Targa, is a luma value of 16 or more.
bool HasTargaHeader(const std::vector<uint8_t> &bytes);

}  // namespace tool

#endif
