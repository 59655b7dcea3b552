// Writing a picture as an 8-bit RGB or RGBA PNG file.
#ifndef NUVUTILS_TOOL_PNG_WRITE_H
#define NUVUTILS_TOOL_PNG_WRITE_H

#include <string>

#include "pixels/pixels.h"

namespace tool {

// withAlpha false drops the alpha bytes and writes RGB.
bool WritePng(const std::string &path, const RgbaImage &image, bool withAlpha, std::string *error);

}  // namespace tool

#endif
