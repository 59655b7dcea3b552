// The Targa image that the still conversion gets for an input file: a Targa
// file unchanged, a PNG or JPEG decoded and written as a Targa image first.
#ifndef NUVUTILS_TOOL_STILL_SOURCE_H
#define NUVUTILS_TOOL_STILL_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "image_decode.h"

namespace tool {

// bytes is the whole input file; false with *error set when a PNG or JPEG
// cannot be decoded.
bool MakeStillSource(const std::vector<uint8_t> &bytes, std::vector<uint8_t> *tga, std::string *error);

}  // namespace tool

#endif
